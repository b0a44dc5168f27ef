#include "app/main_form.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/main_window_links.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/tray.h"
#include "app/volume_setting.h"
#include "audio/sound.h"
#include "catalogue/aircraft.h"
#include "catalogue/folders.h"
#include "checks/files_win.h"
#include "forms/application.h"
#include "forms/convert.h"
#include "forms/errors.h"
#include "forms/messages.h"
#include "forms/timeline.h"

namespace app {

TFormMain* FormMain = nullptr;

namespace {

// What every initialisation of the sound library passes besides the device.
constexpr std::uint32_t kOutputRate = 44100;
constexpr std::uint32_t kOutputFlags = 0;

BOOL CALLBACK HideWindow(HWND window, LPARAM) {
  if (IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
  return TRUE;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A visible, enabled top-level window of this thread other than the main
// window: the modal dialog or message box the user has to answer first.
BOOL CALLBACK FindOpenDialog(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<HWND, HWND>*>(param);  // main window, result
  if (hwnd == found->first || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  if (GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) return TRUE;  // tooltips
  if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CAPTION)) return TRUE;
  found->second = hwnd;
  return FALSE;
}

}  // namespace

void TFormMain::StartListingAircraft() {
  // A pack of a thousand aircraft takes 9 ms to list under Wine, the window
  // some 80 ms to make: the one is done while the other is.
  aircraftListing_ = std::async(std::launch::async, &catalogue::ListAircraftFolders,
                                catalogue::ChecklistRoot(FolderOf(forms::Application::ExeName())));
}

void TFormMain::Build() {
  Layout layout;
  layout.className = "TFormMain";
  layout.caption = kCaption;
  layout.clientWidth = 331;
  layout.clientHeight = 176;
  layout.left = 10;
  layout.top = 10;
  layout.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  layout.backgroundColor = COLOR_BTNHIGHLIGHT;
  layout.fontFace = "MS Sans Serif";
  layout.fontHeight = -11;
  // Shown at start-up as soon as it can be: its hints follow.
  layout.tipsOnceShown = true;
  Create(layout, forms::Application::Handle());
  forms::Mark("main form window");
  tray_.Attach(Handle());

  // Creation order is the tab order.
  GBChecklist.Create(*this, *this, {8, 8, 313, 105}, "Checklist");
  CBFolder.Create(GBChecklist, *this, {8, 20, 113, 21}, "Please select an aircraft");
  forms::Mark("aircraft box made");
  TBVolume.Create(GBChecklist, *this, {229, 19, 73, 33}, 0, 100, 10, 60);
  forms::Mark("volume bar made");
  CBAudioDevice.Create(GBChecklist, *this, {136, 20, 81, 21}, "Select audio device");
  forms::Mark("device box made");
  Label9.Create(GBChecklist, *this, {237, 8, 35, 13}, "Volume");
  // As wide as "Volume" in the system's font, between the device box and the
  // group's edge (the design's 35 pixels cut its last letter).
  Label9.ShowWholeText({221, 8, 84, 13});
  LbChecklist.Create(GBChecklist, *this, {8, 58, 297, 25}, "");
  LbChecklist.SetOwnFont("MS Sans Serif", -19, FW_BOLD);
  LbCheck.Create(GBChecklist, *this, {8, 84, 297, 15}, "");
  // An item with many checks says them all; what does not fit ends in "...".
  SetWindowLongPtrA(LbCheck.Handle(), GWL_STYLE, GetWindowLongPtrA(LbCheck.Handle(), GWL_STYLE) | SS_ENDELLIPSIS);
  forms::Mark("labels made");
  GroupBox1.Create(*this, *this, {8, 120, 313, 49}, "Misc.");
  BtShortcut.Create(GroupBox1, *this, {32, 16, 89, 25}, "Config");
  BtChecklist.Create(GroupBox1, *this, {184, 16, 89, 25}, "Show Checklists");
  forms::Mark("buttons made");

  SetHint(CBFolder, "Please select an aircraft");
  SetHint(TBVolume, "Volume");
  SetHint(CBAudioDevice, "Select your audio device");
  SetHint(BtShortcut, "Set your own shortcut");
  SetHint(BtChecklist, "Show all available checklistls for this aircraft");
  forms::Mark("hints set");

  CBFolder.OnChange = [this] { CBFolderChange(); };
  TBVolume.OnChange = [this] { TBVolumeChange(); };
  CBAudioDevice.OnChange = [this] { CBAudioDeviceChange(); };
  devices_ = std::make_unique<DeviceBox>(*this, CBAudioDevice);
  BtShortcut.OnClick = [this] { BtShortcutClick(); };
  BtChecklist.OnClick = [this] { BtChecklistClick(); };
  forms::Application::OnMinimize = [this] { ApplicationEvents1Minimize(); };
  forms::Application::IgnoreKey = [this](const MSG& msg) { return presses_.Holds(static_cast<UINT>(msg.wParam)); };
}

std::string TFormMain::SelectedAircraft() const {
  const int index = CBFolder.ItemIndex();
  return index < 0 ? std::string() : CBFolder.Item(index);
}

void TFormMain::ShowChecklistTitle(const std::string& title) {
  LbChecklist.SetText(title);
  SetOwnHint(title);
}

void TFormMain::ShowCheckState(const std::string& text) { LbCheck.SetText(text); }

void TFormMain::ChecksOptionsChanged() {
  run_.ChecksChanged();
  KeepLinkForChecks();
}

void TFormMain::KeepLinkForChecks() {
  simLink_.KeepForReads(state_.AircraftChecks && (state_.AutoCheck || state_.AutoStart));
  FollowLinkForChecks();
}

void TFormMain::FollowLinkForChecks() {
  const bool linked = simLink_.Follower().Linked();
  if (linked == checksLinked_) return;
  checksLinked_ = linked;
  run_.SimLinkChanged(linked);
}

void TFormMain::WatchReads(const std::vector<checks::Read>& reads) {
  watchedReads_ = reads;
  std::vector<simlink::ReadRange> ranges;
  for (const checks::Read& read : reads) ranges.push_back({read.offset, read.size});
  watch_ = simLink_.Watch(std::move(ranges));
}

void TFormMain::ReadingsArrived(const simlink::Readings& readings) {
  FollowLinkForChecks();
  // Readings of reads the run has moved on from are not its concern.
  if (readings.watch != watch_ || watchedReads_.empty()) return;
  if (!readings.known || readings.values.size() != watchedReads_.size()) {
    run_.SimValuesArrived(nullptr);
    return;
  }
  checks::Snapshot values;
  for (std::size_t i = 0; i < watchedReads_.size(); ++i) values.emplace(watchedReads_[i], readings.values[i]);
  run_.SimValuesArrived(&values);
}

void TFormMain::FormCreate() {
  try {
    state_.SimConnected = false;
    state_.CustomChecklists.clear();
    state_.AppClosing = false;
    appDir_ = FolderOf(forms::Application::ExeName());
    // Kept for the saved aircraft's look-up below: reading a pack's names back
    // out of the box costs two calls into the control for each.
    const std::vector<std::string> aircraft = aircraftListing_.valid()
                                                  ? aircraftListing_.get()
                                                  : catalogue::ListAircraftFolders(catalogue::ChecklistRoot(appDir_));
    CBFolder.SetItems(aircraft);
    forms::Mark("aircraft box filled");

    const SettingsFile settings(appDir_);

    // key2 is looked at only when key1 is set; one message and one dialog at most.
    bool dialogOk = false;
    if (settings.Read("key1").empty() || settings.Read("key2").empty()) {
      forms::Application::ShowMessage("Please set a shortcut");
      dialogOk = ShowShortcutDialog(*this);
    }

    const hotkeys::RegistrationResult registration = RegisterStoredHotkeys(settings);
    forms::Mark("hotkeys registered");
    // After the dialog, as after Config; otherwise once the window shows.
    if (dialogOk) {
      simLink_.CatchUp();
      ReportRefusedHotkeys(registration);
    } else startUpRefusal_ = hotkeys::RefusalMessage(registration.Refused());
    RestoreVolume(settings.Read("volume"));
    state_.AutoCheck = settings.Read("autocheck") != "0";
    state_.AutoStart = settings.Read("autostart") != "0";
    state_.RunPosition = 0;
    ConnectSimulator(settings.Read("send"));
    forms::Mark("simulator asked");
    banner_.Enable(settings.Read("banner") == "1");
    FillDeviceBox();
    forms::Mark("device box filled");

    simLink_.CatchUp();
    if (settings.Read("key1") != "-1") RestoreAircraft(settings, aircraft);
    // The device the box shows is the one that is opened (Default when it is
    // away); opened once the window shows (StartUpShown), before any press.
    devices_->TakeSaved(settings, settings.Read("key1") != "-1");
    deviceDue_ = true;

    // The browser is made and filled once the window shows (StartUpShown).
    browserDue_ = true;

    LoadCustomChecklists(LoadWording::StartUp);
    forms::Mark("run list loaded");

    state_.RunPosition = 0;
    state_.LastPressTick = 0;
    state_.ThisPressTick = 0;
  } catch (const std::exception& error) {
    forms::Application::ShowException(error.what());
  }
  FinishStartUp();
}

void TFormMain::FinishStartUp() {
  // The hotkeys are registered in the middle of start-up, and the steps after
  // it may show boxes. A press before this point does nothing, also one still
  // waiting in the queue: a press that started a checklist inside FormCreate
  // would keep the main window from ever being shown.
  MSG queued;
  while (PeekMessageA(&queued, Handle(), WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
  }
  startUpFinished_ = true;
  PostMessageA(Handle(), forms::kStartUpShownMessage, 0, 0);
  if (std::exchange(triggeredStartHeld_, false)) PostMessageA(Handle(), forms::kTriggeredStartMessage, 0, 0);
}

void TFormMain::StartUpShown() {
  if (closed_) return;
  // First of all that comes after the window shows: a press is only ever
  // handled after this, so it finds the 1 ms timer taken and the library
  // started (and sounds as soon as the device is open).
  if (!oneMillisecondTimer_) oneMillisecondTimer_.emplace();
  if (std::exchange(deviceDue_, false)) {
    devices_->Open(kOutputRate, kOutputFlags);
    forms::Mark("device opened");
  }
  // A press the pilot made as soon as the window showed comes first: its
  // checklist starts at once, and this follows inside its run.
  MSG press;
  if (PeekMessageA(&press, Handle(), WM_HOTKEY, WM_HOTKEY, PM_NOREMOVE)) {
    PostMessageA(Handle(), forms::kStartUpShownMessage, 0, 0);
    return;
  }
  if (!browserDue_) {
    StartUpNotices();
    return;
  }
  FChecklists = FillChecklistBrowserInTheBackground(*this);
  // Its boxes for unreadable lists come before start-up's last word, as they
  // did when start-up filled it.
  FChecklists->OnFilled = [this] {
    forms::Mark("browser filled");
    FChecklists->StartPackCheckSoon();
    StartUpNotices();
  };
  BuildBrowser();
}

void TFormMain::BuildBrowser() {
  if (closed_ || !FChecklists || FChecklists->Alive()) return;
  BuildChecklistBrowser(*FChecklists);
  forms::Mark("browser created");
}

void TFormMain::StartUpNotices() {
  if (!startUpRefusal_.empty() && !closed_) refusalNotice_.Show(forms::Application::Title(), startUpRefusal_);
  startUpRefusal_.clear();
}

// The bar's stored position is 60; a saved volume of 60 moves nothing, and
// the start-up assignment runs the change handler all the same.
void TFormMain::RestoreVolume(const std::string& saved) {
  const int volume = StoredVolume(saved);
  if (TBVolume.Position() == volume) TBVolumeChange();
  else TBVolume.SetPosition(volume);
}

hotkeys::RegistrationResult TFormMain::RegisterStoredHotkeys(const SettingsFile& settings) {
  hotkeys::RegistrationResult result =
      hotkeys_.RegisterStoredHotkeys(Handle(), [&settings](const char* key) { return settings.Read(key); });
  presses_.Clear(Handle());
  ShowRefusedHotkeys(result);
  return result;
}

hotkeys::RegistrationResult TFormMain::RegisterStoredHotkeys() { return RegisterStoredHotkeys(SettingsFile(appDir_)); }

void TFormMain::ReportRefusedHotkeys(const hotkeys::RegistrationResult& result) {
  const std::string message = hotkeys::RefusalMessage(result.Refused());
  if (!message.empty()) forms::Application::ShowMessage(message);
}

// Below the aircraft and device boxes, beside the volume bar.
void TFormMain::ShowRefusedHotkeys(const hotkeys::RegistrationResult& result) {
  const std::string line = hotkeys::RefusalLine(result.Refused());
  if (line.empty()) {
    refusedHotkeys_.reset();
  } else if (refusedHotkeys_) {
    refusedHotkeys_->SetText(line);
  } else if (GBChecklist.Alive()) {
    refusedHotkeys_ = std::make_unique<forms::Label>();
    refusedHotkeys_->Create(GBChecklist, *this, {8, 43, 215, 13}, line);
  }
}

void TFormMain::ReleaseHotkeys() { hotkeys_.ReleaseHotkeys(Handle()); }

// Sending on: open the link (and, from then on, follow the simulator). Sending
// off: only probe whether the simulator is there, which chooses the next-item
// hold-back. Both run on the link thread: start-up goes on at once, and the
// caption and SimConnected follow their reports (MainLinkObserver). A refusal
// by the system comes back at once: the boxes that start-up and Config show
// after asking for the link let what has come be said first (CatchUp), as it
// was when they waited for the link. The link reports failures through its
// results and never throws, so no error box can come from here.
void TFormMain::ConnectSimulator(const std::string& send) {
  if (send == "1") simLink_.Connect();
  else if (send == "0") simLink_.Probe();
}

void TFormMain::FillDeviceBox() { devices_->Fill(); }

// A missing or empty saved index selects nothing. A value that is not a number
// is reported, selects nothing, and start-up goes on: stopping here would leave
// the program without its sound output until the next normal close.
void TFormMain::RestoreSelection(forms::ComboBox& box, const std::string& value) {
  if (value.empty()) return;
  try {
    box.SetItemIndex(forms::StrToInt(value));
  } catch (const forms::ConversionError& error) {
    forms::Application::ShowException(error.what());
  }
}

// By name, so that a folder added before it in the list does not choose
// another aircraft; a file without the name (an older one) by index.
void TFormMain::RestoreAircraft(const SettingsFile& settings, const std::vector<std::string>& aircraft) {
  if (const std::optional<int> entry = catalogue::SavedAircraftEntry(aircraft, settings.Read("aircraft")))
    CBFolder.SetItemIndex(*entry);
  else RestoreSelection(CBFolder, settings.Read("checklist"));
}

void TFormMain::LoadCustomChecklists(LoadWording wording) {
  ReadRunList(wording);
  // The aircraft's checks.txt files: the run watches their items and arms
  // their start lines.
  auto aircraftChecks = std::make_shared<const checks::AircraftChecks>(
      checks::LoadAircraftChecks(appDir_, SelectedAircraft(), state_.CustomChecklists, &checks::ReadCheckLines));
  state_.AircraftChecks = aircraftChecks->HasChecks() ? std::move(aircraftChecks) : nullptr;
  run_.ChecksChanged();
  KeepLinkForChecks();
}

void TFormMain::ReadRunList(LoadWording wording) {
  state_.CustomChecklists.clear();
  state_.RunPosition = 0;
  const std::string aircraft = SelectedAircraft();
  const std::string path = catalogue::CustomListPath(appDir_, aircraft);
  if (!catalogue::FileExists(path)) return;
  std::vector<std::string> lines;
  if (!catalogue::ReadChecklistLines(path, lines)) {
    // Both wordings name checklist.txt, though the file is checklists.txt.
    forms::Application::ShowErrorDialog(wording == LoadWording::StartUp
                                            ? "Cannot open \"" + aircraft + "\\checklist.txt\"."
                                            : "Cannot open " + aircraft + " checklist.txt.");
    return;
  }
  state_.CustomChecklists = std::move(lines);
}

void TFormMain::CBFolderChange() { LoadCustomChecklists(LoadWording::AircraftChange); }

void TFormMain::TBVolumeChange() { SoundChannelSetAttributes(state_.ItemStream, -1, TBVolume.Position(), -1); }

void TFormMain::CBAudioDeviceChange() {
  SoundStop();
  SoundFree();
  // Text typed into the box selects no entry: there is no device to open, and
  // the user hears nothing until an entry is picked.
  const int device = CBAudioDevice.ItemIndex();
  if (device < 0) throw forms::RangeCheckError();
  SoundInit(device, kOutputRate, kOutputFlags, forms::Application::Handle(), nullptr);
  SoundStart();
  devices_->Picked(device);
}

void TFormMain::HotkeyMessage(WPARAM hotkeyId) {
  run_.HotkeyMessage(static_cast<std::uint32_t>(hotkeyId), hotkeys_.Ids());
}

void TFormMain::TriggeredStartArrived() {
  if (!startUpFinished_) {
    triggeredStartHeld_ = true;
    return;
  }
  using forms::Application;
  // A checklist started inside a menu, the move loop or a box would keep that
  // loop from ending: it starts once the loop is over, as a press would.
  if (Application::DispatcherOf(Handle(), forms::kTriggeredStartMessage, 0, 0) == Application::Dispatcher::Elsewhere) {
    Application::HoldForRunLoop(Handle(), forms::kTriggeredStartMessage, 0, 0);
    return;
  }
  run_.TriggeredStart();
}

void TFormMain::HotkeyArrived(WPARAM hotkeyId, LPARAM lParam) {
  if (!startUpFinished_) return;
  // The browser's boxes for unreadable lists are start-up's, also when they
  // come after the window: a press while one is up does nothing.
  if (FChecklists && FChecklists->Adding()) return;
  using forms::Application;
  const Application::Dispatcher dispatcher = Application::DispatcherOf(Handle(), WM_HOTKEY, hotkeyId, lParam);
  // Repeats are told apart as they arrive; a held press has been looked at.
  if (dispatcher != Application::Dispatcher::Redelivery &&
      !presses_.Accept(Handle(), hotkeyId, static_cast<DWORD>(GetMessageTime())))
    return;
  // The run pumps messages for as long as a checklist runs: started inside a
  // menu, the move loop or a box, it would keep that loop from ever ending.
  // Handled once the loop is over, the press reads the clock then, as if it
  // had just come.
  if (dispatcher == Application::Dispatcher::Elsewhere) {
    Application::HoldForRunLoop(Handle(), WM_HOTKEY, hotkeyId, lParam);
    return;
  }
  HotkeyMessage(hotkeyId);
}

void TFormMain::BtShortcutClick() {
  // The dialog runs without hotkeys: its edits receive the current keys when
  // the pilot types them, and no press starts a checklist inside its loop.
  hotkeys_.WithdrawHotkeys(Handle());
  bool ok = false;
  try {
    ok = ShowShortcutDialog(*this);
  } catch (...) {
    RegisterStoredHotkeys();
    throw;
  }
  // The session may have ended while the dialog was open: the program is
  // closing, and its keys must stay released.
  if (closed_) return;
  const hotkeys::RegistrationResult registration = RegisterStoredHotkeys();
  if (ok) {
    simLink_.CatchUp();
    ReportRefusedHotkeys(registration);
  }
}

void TFormMain::BtChecklistClick() {
  // Start-up that stopped early never made the browser: make it now, from the
  // aircraft box as it is, so the button always shows the checklists.
  if (!FChecklists) {
    FChecklists = CreateChecklistBrowser(*this);
    FillChecklistBrowser(*this, *FChecklists);
  }
  BuildBrowser();
  // Shown whole: what the background has not yet listed is listed now.
  FChecklists->FinishFill();
  FChecklists->BringToFront();
}

void TFormMain::TrayIconNotify(LPARAM lParam) {
  switch (TrayMouseActionOf(lParam)) {
    case TrayMouseAction::Restore: tray_.RestoreFromTray(); break;
    case TrayMouseAction::Menu: {
      POINT at{};
      GetCursorPos(&at);
      switch (tray_.ShowMenu(at)) {
        case TrayMenuChoice::Show: tray_.RestoreFromTray(); break;
        case TrayMenuChoice::Exit:
          // As the close box does.
          PostMessageA(Handle(), WM_CLOSE, 0, 0);
          break;
        case TrayMenuChoice::None: break;
      }
      break;
    }
    case TrayMouseAction::None: break;
  }
}

void TFormMain::ApplicationEvents1Minimize() { tray_.MinimizeToTray(); }

void TFormMain::ComeToFront() {
  if (closed_) return;
  // Hidden while running means in the tray (at start-up, before the window
  // first shows, the restore finds no icon and shows nothing).
  if (!Visible()) tray_.RestoreFromTray();
  HWND front = Handle();
  if (!Visible() || !IsWindowEnabled(Handle())) {
    std::pair<HWND, HWND> found{Handle(), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindOpenDialog, reinterpret_cast<LPARAM>(&found));
    front = found.second ? found.second : (Visible() ? Handle() : nullptr);
  }
  if (front) SetForegroundWindow(front);
}

void TFormMain::FormClose(Closing how) {
  // A take being recorded is kept only when the pilot says so; while the
  // session ends no box may be shown. Its capture ends here, and a kept take
  // is saved before anything else closes.
  if (FRecorder) FRecorder->CloseForExit(how == Closing::Window);
  simLink_.Disconnect();
  state_.AppClosing = true;
  ReleaseHotkeys();
  HideEveryWindow();

  const SettingsFile settings(appDir_);
  // A file that cannot be written must not keep the program open: the user is
  // told once, and the rest of the shut-down runs. While the session ends no
  // box may hold it up.
  if (!SaveSettings(settings) && how == Closing::Window)
    forms::Application::ShowException(forms::FileWriteError(settings.Path()).what());
  forms::Application::Terminate();
}

bool TFormMain::SaveSettings(const SettingsFile& settings) {
  const std::function<void()> writes[] = {
      [&] { devices_->Save(settings); },  // device, devicename and deviceid
      [&] { settings.Write("checklist", std::to_string(CBFolder.ItemIndex())); },
      [&] { settings.Write("aircraft", SelectedAircraft()); },
      [&] { settings.Write("volume", std::to_string(TBVolume.Position())); },
  };
  bool written = true;
  for (const auto& write : writes) {
    try {
      write();
    } catch (const forms::FileWriteError&) {
      written = false;
    }
  }
  return written;
}

// The main window, the browser, the taskbar button and the tray icon go at
// once; a checklist item that is sounding plays out unseen before the program
// ends.
void TFormMain::HideEveryWindow() {
  tray_.Remove();
  EnumThreadWindows(GetCurrentThreadId(), &HideWindow, 0);
}

void TFormMain::OnCloseRequest() {
  if (closed_) return;
  closed_ = true;
  FormClose(Closing::Window);
  if (OnShutDown) OnShutDown();
}

// Logging off or shutting down ends the program without a WM_CLOSE.
void TFormMain::EndSession() {
  if (closed_) return;
  closed_ = true;
  FormClose(Closing::SessionEnd);
  if (OnShutDown) OnShutDown();
}

LRESULT TFormMain::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HOTKEY: HotkeyArrived(wParam, lParam); return 0;
    case WM_TIMER:
      if (presses_.OnTimer(Handle(), wParam)) return 0;
      return Form::HandleMessage(msg, wParam, lParam);
    case kTrayIconMessage: TrayIconNotify(lParam); return 0;
    case forms::kStartUpShownMessage: StartUpShown(); return 0;
    case forms::kAircraftListedMessage:
      // For the browser, once its window is there (it takes what waits then).
      if (FChecklists && FChecklists->Alive()) PostMessageA(FChecklists->Handle(), msg, wParam, lParam);
      return 0;
    case forms::kTriggeredStartMessage: TriggeredStartArrived(); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wParam) EndSession();
      return 0;
    default:
      if (msg != 0 && msg == ActivateMessage()) {
        ComeToFront();
        return 0;
      }
      if (msg != 0 && msg == TrayIcon::TaskbarCreatedMessage()) tray_.ShellRestarted();
      return Form::HandleMessage(msg, wParam, lParam);
  }
}

}  // namespace app
