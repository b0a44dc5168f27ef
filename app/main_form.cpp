#include "app/main_form.h"

#include <exception>

#include "app/form_links.h"
#include "app/settings.h"
#include "app/tray.h"
#include "audio/sound.h"
#include "catalogue/folders.h"
#include "forms/application.h"
#include "forms/convert.h"
#include "forms/errors.h"
#include "simlink/sim_link.h"

namespace app {

TFormMain* FormMain = nullptr;

namespace {

// What every initialisation of the sound library passes besides the device.
constexpr std::uint32_t kOutputRate = 44100;
constexpr std::uint32_t kOutputFlags = 0;

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void TFormMain::Build() {
  Layout layout;
  layout.className = "TFormMain";
  layout.caption = kCaption;
  layout.clientWidth = 331;
  layout.clientHeight = 160;
  layout.left = 10;
  layout.top = 10;
  layout.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  layout.backgroundColor = COLOR_BTNHIGHLIGHT;
  layout.fontFace = "MS Sans Serif";
  layout.fontHeight = -11;
  Create(layout, forms::Application::Handle());

  // Creation order is the tab order.
  GBChecklist.Create(*this, *this, {8, 8, 313, 89}, "Checklist");
  CBFolder.Create(GBChecklist, *this, {8, 20, 113, 21}, "Please select an aircraft");
  TBVolume.Create(GBChecklist, *this, {229, 19, 73, 33}, 0, 100, 10, 60);
  CBAudioDevice.Create(GBChecklist, *this, {136, 20, 81, 21}, "Select audio device");
  Label9.Create(GBChecklist, *this, {237, 8, 35, 13}, "Volume");
  LbChecklist.Create(GBChecklist, *this, {8, 58, 297, 25}, "");
  LbChecklist.SetOwnFont("MS Sans Serif", -19, FW_BOLD);
  GroupBox1.Create(*this, *this, {8, 104, 313, 49}, "Misc.");
  BtShortcut.Create(GroupBox1, *this, {32, 16, 89, 25}, "Config");
  BtChecklist.Create(GroupBox1, *this, {184, 16, 89, 25}, "Show Checklists");

  SetHint(CBFolder, "Please select an aircraft");
  SetHint(TBVolume, "Volume");
  SetHint(CBAudioDevice, "Select your audio device");
  SetHint(BtShortcut, "Set your own shortcut");
  SetHint(BtChecklist, "Show all available checklistls for this aircraft");

  CBFolder.OnChange = [this] { CBFolderChange(); };
  TBVolume.OnChange = [this] { TBVolumeChange(); };
  CBAudioDevice.OnChange = [this] { CBAudioDeviceChange(); };
  devices_ = std::make_unique<DeviceBox>(*this, CBAudioDevice);
  BtShortcut.OnClick = [this] { BtShortcutClick(); };
  BtChecklist.OnClick = [this] { BtChecklistClick(); };
  forms::Application::OnMinimize = [this] { ApplicationEvents1Minimize(); };
}

std::string TFormMain::SelectedAircraft() const {
  const int index = CBFolder.ItemIndex();
  return index < 0 ? std::string() : CBFolder.Item(index);
}

void TFormMain::ShowChecklistTitle(const std::string& title) {
  LbChecklist.SetText(title);
  SetOwnHint(title);
}

void TFormMain::FormCreate() {
  try {
    state_.SimConnected = false;
    state_.CustomChecklists.clear();
    state_.AppClosing = false;
    appDir_ = FolderOf(forms::Application::ExeName());
    CBFolder.SetItems(catalogue::ListAircraftFolders(catalogue::ChecklistRoot(appDir_)));

    const SettingsFile settings(appDir_);

    // key2 is looked at only when key1 is set; one message and one dialog at most.
    if (settings.Read("key1").empty() || settings.Read("key2").empty()) {
      forms::Application::ShowMessage("Please set a shortcut");
      ShowShortcutDialog(*this);
    }

    RegisterStoredHotkeys(settings);
    TBVolume.SetPosition(100);
    state_.RunPosition = 0;
    ConnectSimulator(settings.Read("send"));
    FillDeviceBox();

    if (settings.Read("key1") != "-1") RestoreSelection(CBFolder, settings.Read("checklist"));
    // The device the box shows is the one that is opened (Default when it is away).
    devices_->OpenSaved(settings, settings.Read("key1") != "-1", kOutputRate, kOutputFlags);

    FChecklists = CreateChecklistBrowser(*this);

    LoadCustomChecklists(LoadWording::StartUp);
    FillChecklistBrowser(*this, *FChecklists);

    state_.RunPosition = 0;
    state_.LastPressTick = 0;
    state_.ThisPressTick = 0;
  } catch (const std::exception& error) {
    forms::Application::ShowException(error.what());
  }
}

void TFormMain::RegisterStoredHotkeys(const SettingsFile& settings) {
  hotkeys_.RegisterStoredHotkeys(Handle(), [&settings](const char* key) { return settings.Read(key); });
}

void TFormMain::RegisterStoredHotkeys() { RegisterStoredHotkeys(SettingsFile(appDir_)); }

void TFormMain::ReleaseHotkeys() { hotkeys_.ReleaseHotkeys(Handle()); }

// Sending on: open the link. Sending off: only probe whether the simulator is
// there, which chooses the next-item hold-back. The link reports failures
// through its result code and never throws, so no error box can come from here.
void TFormMain::ConnectSimulator(const std::string& send) {
  simlink::SimLinkCode code{};
  if (send == "1") {
    if (simlink::SimLinkOpen(0, code)) {
      state_.SimConnected = true;
      SetText(kConnectedCaption);
    }
  } else if (send == "0") {
    if (simlink::SimLinkOpen(0, code)) {
      state_.SimConnected = true;
      simlink::SimLinkClose();
    }
  }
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

void TFormMain::LoadCustomChecklists(LoadWording wording) {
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
  if (device < 0) throw run::RangeCheckError();
  SoundInit(device, kOutputRate, kOutputFlags, forms::Application::Handle(), nullptr);
  SoundStart();
  devices_->Picked(device);
}

void TFormMain::HotkeyMessage(WPARAM hotkeyId) {
  run_.HotkeyMessage(static_cast<std::uint32_t>(hotkeyId), hotkeys_.Ids());
}

void TFormMain::BtShortcutClick() {
  ShowShortcutDialog(*this);
  RegisterStoredHotkeys();
}

void TFormMain::BtChecklistClick() {
  // Start-up that stopped early never made the browser: make it now, from the
  // aircraft box as it is, so the button always shows the checklists.
  if (!FChecklists) {
    FChecklists = CreateChecklistBrowser(*this);
    FillChecklistBrowser(*this, *FChecklists);
  }
  FChecklists->BringToFront();
}

void TFormMain::TrayIconNotify(LPARAM lParam) {
  if (TrayMessageRestores(lParam)) RestoreFromTray(Handle());
}

void TFormMain::ApplicationEvents1Minimize() { MinimizeToTray(Handle()); }

void TFormMain::FormClose() {
  const SettingsFile settings(appDir_);
  // A file that cannot be written must not keep the program open: the user is
  // told once, and the rest of the shut-down runs.
  bool written = true;
  for (const auto& [key, box] : {std::pair{"device", &CBAudioDevice}, std::pair{"checklist", &CBFolder}}) {
    try {
      if (box == &CBAudioDevice) {
        devices_->Save(settings);  // device, devicename and deviceid
      } else {
        settings.Write(key, std::to_string(box->ItemIndex()));
      }
    } catch (const forms::FileWriteError&) {
      written = false;
    }
  }
  if (!written) forms::Application::ShowException(forms::FileWriteError(settings.Path()).what());

  simlink::SimLinkClose();
  state_.AppClosing = true;
  ReleaseHotkeys();
  forms::Application::Terminate();
}

void TFormMain::OnCloseRequest() {
  if (closed_) return;
  closed_ = true;
  FormClose();
  // The window goes at once; a checklist item that is sounding plays out
  // beneath it before the program ends.
  Hide();
}

LRESULT TFormMain::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HOTKEY:
      HotkeyMessage(wParam);
      return 0;
    case kTrayIconMessage:
      TrayIconNotify(lParam);
      return 0;
    default:
      return Form::HandleMessage(msg, wParam, lParam);
  }
}

}  // namespace app
