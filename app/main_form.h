#pragma once
// The main window: its layout, the start-up sequence (FormCreate) and the
// shut-down sequence (FormClose), and the handlers of its controls. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/device_box.h"
#include "app/main_host.h"
#include "catalogue/checklist_browser.h"
#include "forms/window.h"
#include "hotkeys/registration.h"
#include "run/checklist_run.h"
#include "run/run_state.h"

namespace app {

class SettingsFile;

class TFormMain : public forms::Form {
 public:
  static constexpr const char* kCaption = "Parlanta 1.2";
  static constexpr const char* kConnectedCaption = "Parlanta 1.2 - Connected";

  // Creates the window and its components, hidden.
  void Build();
  // The start-up sequence; an error that escapes a step ends it there and is
  // shown in the standard error box.
  void FormCreate();
  // The shut-down sequence.
  void FormClose();

  const std::string& AppDir() const { return appDir_; }
  run::RunState& State() { return state_; }
  // The aircraft: the text of the aircraft box's selected entry, empty when none.
  std::string SelectedAircraft() const;
  // The title of the running checklist, on the label and as the window's hint.
  void ShowChecklistTitle(const std::string& title);

  // Components, in declaration order.
  forms::GroupBox GBChecklist;
  forms::Label LbChecklist;
  forms::ComboBox CBFolder;
  forms::TrackBar TBVolume;
  forms::Label Label9;
  forms::ComboBox CBAudioDevice;
  forms::GroupBox GroupBox1;
  forms::Button BtShortcut;
  forms::Button BtChecklist;

  // The checklist browser; null until start-up (or the first Show Checklists
  // press, when start-up stopped early) has created it.
  std::unique_ptr<catalogue::TFChecklists> FChecklists;

  // Registers both hotkeys from settings.ini as it is at this moment.
  void RegisterStoredHotkeys();
  void ReleaseHotkeys();

  // Handlers.
  void HotkeyMessage(WPARAM hotkeyId);
  void CBFolderChange();
  void TBVolumeChange();
  void CBAudioDeviceChange();
  void BtShortcutClick();
  void BtChecklistClick();
  // The tray icon's callback message (0x0401) and the application's minimise event.
  void TrayIconNotify(LPARAM lParam);
  void ApplicationEvents1Minimize();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCloseRequest() override;

 private:
  enum class LoadWording { StartUp, AircraftChange };
  void LoadCustomChecklists(LoadWording wording);
  // Selects a saved index in a box; see the start-up sequence.
  void RestoreSelection(forms::ComboBox& box, const std::string& value);

  void RegisterStoredHotkeys(const SettingsFile& settings);
  void ConnectSimulator(const std::string& send);
  void FillDeviceBox();

  std::string appDir_;
  run::RunState state_;
  // The device box's list, the pilot's chosen device and what it shows.
  std::unique_ptr<DeviceBox> devices_;
  // The ids NextItemHotkeyId and NextChecklistHotkeyId, with their atoms.
  hotkeys::StoredHotkeys hotkeys_;
  MainRunHost host_{*this};
  run::ChecklistRun run_{state_, host_};
  bool closed_ = false;
};

// The one main window, assigned before its start-up sequence runs.
extern TFormMain* FormMain;

}  // namespace app
