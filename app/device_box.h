#pragma once
// The main window's device box: the sound library's devices (device k at
// entry k, "No sound" and "Default" first), the pilot's chosen device, kept by
// its system id and its name besides its index (settings.ini: device,
// devicename, deviceid), and what the box shows while that device is away.
// The list follows the hardware: opening the box lists the devices again in
// the background, and the box takes the new list, keeping its selection. The
// library posts its changes (a device away or back, a new list) to a message
// window of the box's own. Start-up waits for neither the list nor the device:
// the box says "Opening…" until both are there.
//
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/device_choice.h"
#include "forms/handles.h"
#include "forms/window.h"

namespace app {

class SettingsFile;

class DeviceBox {
 public:
  DeviceBox(forms::Form& form, forms::ComboBox& box);
  ~DeviceBox();
  DeviceBox(const DeviceBox&) = delete;
  DeviceBox& operator=(const DeviceBox&) = delete;

  // Start-up: the empty box says "Opening…"; the library's devices come into
  // it when they have been listed, in the background.
  void Fill();
  // Start-up: opens the saved device unless `restore` is false (key1 is "-1"),
  // and selects it once the list is there: the device of the saved id, else of
  // the saved name, else (a file without either, as older ones) of the index,
  // whose text an error box reports here when it is not a number. A saved
  // device that is not here plays on Default, and the box says so, until it is
  // back. Nothing restored opens device 1, as ever. The library opens the
  // device on its own thread (SoundInitSaved or SoundInit with `rate` and
  // `flags`, and SoundStart); items played meanwhile sound once it is open.
  // The same in two steps: TakeSaved reads the file (and says a bad index in
  // its place among start-up's boxes), Open starts the library. Start-up opens
  // once the window shows: the library's threads load the system's sound DLLs,
  // which would hold the window's first show behind them under Wine.
  void OpenSaved(const SettingsFile& settings, bool restore, std::uint32_t rate, std::uint32_t flags);
  void TakeSaved(const SettingsFile& settings, bool restore);
  void Open(std::uint32_t rate, std::uint32_t flags);
  // The pilot's pick of `entry` has just been opened (the box's change event).
  void Picked(int entry);
  // Shut-down: device (the chosen device's index), devicename and deviceid.
  // Throws forms::FileWriteError as SettingsFile::Write does.
  void Save(const SettingsFile& settings) const;

  // The library's notification: its output or its list changed.
  void LibraryChanged();

 private:
  static std::vector<audio::ListedDevice> LibraryList();
  void Choose(int entry);
  // The saved device selected in the first list, as start-up always did.
  void Restore();
  void Show();
  void ShowOpening();

  forms::Form& form_;
  forms::ComboBox& box_;
  std::vector<audio::ListedDevice> list_;  // what the box holds
  struct Chosen {
    bool any = false;  // nothing chosen: the box keeps its text
    std::string id;
    std::string name;
    int index = -1;  // where it was last listed
  } chosen_;
  // The chosen device is away and has no id to return to: Default plays for good.
  bool awayForGood_ = false;
  bool restore_ = false;        // start-up restores saved_ once the first list is there
  audio::SavedDevice saved_;    // what settings.ini named at start-up
  bool listed_ = false;         // the box holds the library's list
  bool opening_ = false;        // the box says "Opening…"
  std::string initialText_;     // what it said before
  forms::WindowHandle window_;  // receives the library's notifications
};

}  // namespace app
