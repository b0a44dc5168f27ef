#pragma once
// The main window: its layout, the start-up sequence (FormCreate) and the
// shut-down sequence (FormClose), and the handlers of its controls. GUI thread only.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/device_box.h"
#include "app/main_window_links.h"
#include "app/notice_box.h"
#include "app/tray.h"
#include "app/title_banner.h"
#include "catalogue/checklist_browser.h"
#include "forms/window.h"
#include "hotkeys/press_gate.h"
#include "hotkeys/registration.h"
#include "recorder/recorder_window.h"
#include "run/checklist_run.h"
#include "run/run_state.h"
#include "run/timer_resolution.h"
#include "simlink/link_service_win.h"

namespace app {

class SettingsFile;

class TFormMain : public forms::Form {
 public:
  static constexpr const char* kCaption = "Parlanta 1.2";
  static constexpr const char* kConnectedCaption = "Parlanta 1.2 - Connected";

  // Lists the pack's aircraft on a thread of its own while the window is
  // made; FormCreate fills the aircraft box from it (and lists them itself
  // when this was not called).
  void StartListingAircraft();
  // Creates the window and its components, hidden.
  void Build();
  // The start-up sequence; an error that escapes a step ends it there and is
  // shown in the standard error box.
  void FormCreate();
  // The shut-down sequence: release the hotkeys, close the simulator link, set
  // AppClosing and hide every window of the program (the sounding item plays
  // out beneath them) before anything else, so that nothing the pilot can
  // press reaches the program while a box may be shown; then save the
  // selections and the volume. A settings file that cannot be written is
  // reported, except while the session ends.
  enum class Closing { Window, SessionEnd };
  void FormClose(Closing how = Closing::Window);

  const std::string& AppDir() const { return appDir_; }
  run::RunState& State() { return state_; }
  // The aircraft: the text of the aircraft box's selected entry, empty when none.
  std::string SelectedAircraft() const;
  // The title of the running checklist, on the label and as the window's hint.
  void ShowChecklistTitle(const std::string& title);
  // The line under the title: what the simulator's checks of the item say.
  void ShowCheckState(const std::string& text);
  // The Config dialog changed autocheck or autostart (in the state).
  void ChecksOptionsChanged();
  // The run's reads for its checks, and what the link read for them.
  void WatchReads(const std::vector<checks::Read>& reads);
  void ReadingsArrived(const simlink::Readings& readings);
  // The link may have opened or closed: the run's checks follow it.
  void FollowLinkForChecks();
  // The link to the simulator: the only way the program reaches it.
  simlink::SimLinkService& SimLink() { return simLink_; }
  // The title on screen ("Show titles on screen").
  TitleBanner& Banner() { return banner_; }

  // Components, in declaration order.
  forms::GroupBox GBChecklist;
  forms::Label LbChecklist;
  forms::Label LbCheck;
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
  // The recorder; null until the pilot first asks for it.
  std::unique_ptr<recorder::TFRecorder> FRecorder;

  // Registers every hotkey from settings.ini as it is at this moment.
  hotkeys::RegistrationResult RegisterStoredHotkeys();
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
  // Another start of Parlanta asks for this one: back from the tray and to
  // the front, or to the dialog or box that is open. Nothing once the window
  // has closed.
  void ComeToFront();

  // Runs once the window has closed and shut-down has run, while the program
  // may still be ending.
  std::function<void()> OnShutDown;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCloseRequest() override;

 private:
  enum class LoadWording { StartUp, AircraftChange };
  // The run list, then the checks of the aircraft's checklists.
  void LoadCustomChecklists(LoadWording wording);
  void ReadRunList(LoadWording wording);
  // A checklist is to start by itself (the run's posted message).
  void TriggeredStartArrived();
  // Selects the aircraft chosen last, by its name or its index.
  // aircraft: the names the aircraft box was filled with, in its order.
  void RestoreAircraft(const SettingsFile& settings, const std::vector<std::string>& aircraft);
  // Selects a saved index in a box; see the start-up sequence.
  void RestoreSelection(forms::ComboBox& box, const std::string& value);

  hotkeys::RegistrationResult RegisterStoredHotkeys(const SettingsFile& settings);
  // Names each hotkey that could not be registered, in a message box.
  void ReportRefusedHotkeys(const hotkeys::RegistrationResult& result);
  // The main window's line while a hotkey is refused; none while every one works.
  void ShowRefusedHotkeys(const hotkeys::RegistrationResult& result);
  // The window shows: the browser is made and filled in the background, and
  // then what start-up has to say comes (StartUpNotices).
  void StartUpShown();
  void StartUpNotices();
  // Makes the browser's window, when it is not made yet.
  void BuildBrowser();
  // Start-up is over: from now on hotkey presses act.
  void FinishStartUp();
  // WM_HOTKEY as it arrives, before HotkeyMessage: a press during start-up
  // does nothing, a repeat of a key held down does nothing, and a press that
  // a modal loop dispatched waits until that loop has ended.
  void HotkeyArrived(WPARAM hotkeyId, LPARAM lParam);
  // Start-up's volume: the saved one, or 100.
  void RestoreVolume(const std::string& saved);
  // The selections and the volume into settings.ini; false when a write failed.
  bool SaveSettings(const SettingsFile& settings);
  void HideEveryWindow();
  void EndSession();
  void ConnectSimulator(const std::string& send);
  void FillDeviceBox();

  std::string appDir_;
  std::future<std::vector<std::string>> aircraftListing_;
  // Taken once the window shows: see StartUpShown.
  std::optional<run::TimerResolution> oneMillisecondTimer_;
  run::RunState state_;
  // The device box's list, the pilot's chosen device and what it shows.
  std::unique_ptr<DeviceBox> devices_;
  // The hotkey ids (next item, next checklist, previous item, stop), with their atoms.
  hotkeys::StoredHotkeys hotkeys_;
  hotkeys::PressGate presses_{hotkeys_};
  bool startUpFinished_ = false;
  bool browserDue_ = false;  // start-up got as far as the browser: made once the window shows
  bool deviceDue_ = false;   // the saved device is taken: opened once the window shows
  // A triggered start that came before start-up was over: posted again then.
  bool triggeredStartHeld_ = false;
  // The link is kept for the checks while the chosen aircraft has checks and
  // an option uses them.
  void KeepLinkForChecks();
  bool checksLinked_ = false;  // as the run was told
  std::uint32_t watch_ = 0;    // the link's number for the reads below
  std::vector<checks::Read> watchedReads_;
  MainRunHost host_{*this};
  run::ChecklistRun run_{state_, host_};
  TrayIcon tray_;
  MainLinkObserver linkObserver_{*this};
  simlink::SimLinkService simLink_{linkObserver_};
  TitleBanner banner_;
  // A hotkey refused at a start without the dialog, said once the window
  // shows, in a box of its own thread so that a checklist can start beneath it.
  std::string startUpRefusal_;
  NoticeBox refusalNotice_;
  std::unique_ptr<forms::Label> refusedHotkeys_;  // the line, only while one is refused
  bool closed_ = false;
};

// The one main window, assigned before its start-up sequence runs.
extern TFormMain* FormMain;

}  // namespace app
