#include "app/device_box.h"

#include <algorithm>

#include "app/settings.h"
#include "audio/sound.h"
#include "forms/application.h"
#include "forms/convert.h"
#include "forms/errors.h"
#include "forms/system_error.h"

namespace app {
namespace {

constexpr const char* kWindowClass = "ParlantaDeviceBox";
// Posted by the sound library to the box's window; the window is the box's alone.
constexpr UINT kLibraryChangedMessage = WM_APP + 1;

LRESULT CALLBACK NotifyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kLibraryChangedMessage) {
    // Nothing may leave a window procedure; a failed refresh leaves the box as it was.
    try {
      if (auto* box = reinterpret_cast<DeviceBox*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) box->LibraryChanged();
    } catch (...) {
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateNotifyWindow(DeviceBox* box) {
  static const bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &NotifyWindowProc;
    wc.hInstance = forms::Application::Instance();
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExA(&wc) != 0) return true;
    forms::TraceLastError(std::string("RegisterClassExA ") + kWindowClass);
    return false;
  }();
  if (!registered) return nullptr;
  HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                forms::Application::Instance(), nullptr);
  if (window == nullptr) forms::TraceLastError(std::string("CreateWindowExA ") + kWindowClass);
  if (window != nullptr) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
  return window;
}

}  // namespace

DeviceBox::DeviceBox(forms::Form& form, forms::ComboBox& box) : form_(form), box_(box) {
  window_.reset(CreateNotifyWindow(this));
  if (window_) SoundSetNotifyWindow(window_.get(), kLibraryChangedMessage);
  // Devices plugged in since the list was made appear when the pilot opens it.
  box_.OnDropDown = [] { SoundRefreshDevices(); };
}

// The library posts to the window no more before the window goes.
DeviceBox::~DeviceBox() { SoundSetNotifyWindow(nullptr, 0); }

std::vector<audio::ListedDevice> DeviceBox::LibraryList() {
  std::vector<audio::ListedDevice> list;
  for (std::uint32_t device = 0;; ++device) {
    const char* description = SoundGetDeviceDescription(device);
    if (!description) break;
    const char* id = SoundGetDeviceId(device);
    list.push_back({description, id ? id : ""});
  }
  return list;
}

void DeviceBox::Fill() {
  initialText_ = box_.Text();
  ShowOpening();
}

void DeviceBox::Choose(int entry) {
  const auto& device = list_[static_cast<std::size_t>(entry)];
  chosen_ = {true, device.id, device.name, entry};
  awayForGood_ = false;
}

void DeviceBox::OpenSaved(const SettingsFile& settings, bool restore, std::uint32_t rate, std::uint32_t flags) {
  TakeSaved(settings, restore);
  Open(rate, flags);
}

void DeviceBox::TakeSaved(const SettingsFile& settings, bool restore) {
  restore_ = restore;
  if (restore) {
    saved_ = {settings.Read("deviceid"), settings.Read("devicename"), settings.Read("device")};
    // Older files: the index, read as it always was. A value that is not a
    // number is reported, in its place among start-up's boxes, and selects
    // nothing; start-up goes on.
    if (saved_.id.empty() && saved_.name.empty() && !saved_.index.empty()) {
      try {
        forms::StrToInt(saved_.index);
      } catch (const forms::ConversionError& error) {
        forms::Application::ShowException(error.what());
      }
    }
  }
}

void DeviceBox::Open(std::uint32_t rate, std::uint32_t flags) {
  if (restore_) {
    // The device the box shows is the one that plays: by its id when it is
    // not listed, so that the library plays on Default and returns to it when
    // it comes.
    SoundInitSaved(saved_.id.c_str(), saved_.name.c_str(), saved_.index.c_str(), rate, flags,
                   forms::Application::Handle(), nullptr);
  } else {
    // Nothing restored: the default output, as ever.
    SoundInit(1, rate, flags, forms::Application::Handle(), nullptr);
    SoundRefreshDevices();
  }
  SoundStart();
  LibraryChanged();  // the list may be there already
}

void DeviceBox::Restore() {
  const audio::SavedDeviceFound found = audio::FindSavedDevice(list_, saved_);
  switch (found.match) {
    case audio::SavedDeviceMatch::kById:
    case audio::SavedDeviceMatch::kByName:
      box_.SetItemIndex(found.entry);
      Choose(found.entry);
      break;
    case audio::SavedDeviceMatch::kByIndex: {
      const int index = audio::SavedIndex(saved_.index);
      if (index >= 0) box_.SetItemIndex(index);
      if (box_.ItemIndex() >= 0) Choose(box_.ItemIndex());
      break;
    }
    case audio::SavedDeviceMatch::kAway:
      chosen_ = {true, saved_.id, saved_.name, audio::SavedIndex(saved_.index)};
      awayForGood_ = saved_.id.empty();
      break;
  }
}

void DeviceBox::Picked(int entry) {
  if (entry >= 0 && entry < static_cast<int>(list_.size())) Choose(entry);
  Show();
}

void DeviceBox::Save(const SettingsFile& settings) const {
  if (restore_ && !listed_) {
    // Closed before the list came: the choice stays as it was read.
    settings.Write("device", saved_.index);
    settings.Write("devicename", saved_.name);
    settings.Write("deviceid", saved_.id);
    return;
  }
  // The pilot's choice, not a device that plays in its place; nothing chosen
  // saves the box's selection ("-1" for none), as ever.
  const int index = chosen_.any ? chosen_.index : box_.ItemIndex();
  settings.Write("device", std::to_string(index));
  settings.Write("devicename", chosen_.any ? chosen_.name : std::string());
  settings.Write("deviceid", chosen_.any ? chosen_.id : std::string());
}

void DeviceBox::LibraryChanged() {
  if (!listed_) {
    // Asked for before the first list is ready, the library would list on this thread.
    if (!SoundDevicesListed()) {
      Show();
      return;
    }
    listed_ = true;
    list_ = LibraryList();
    for (const auto& device : list_) box_.AddItem(device.name);
    if (restore_) Restore();
    Show();
    return;
  }
  std::vector<audio::ListedDevice> list = LibraryList();
  const bool changed = list.size() != list_.size() ||
                       !std::equal(list.begin(), list.end(), list_.begin(),
                                   [](const auto& a, const auto& b) { return a.name == b.name && a.id == b.id; });
  if (changed) {
    // The selection goes with the entries; Show puts it back on the chosen device.
    std::vector<std::string> names;
    for (const auto& device : list) names.push_back(device.name);
    const int selected = box_.ItemIndex();
    const std::string selectedId = selected >= 0 ? list_[static_cast<std::size_t>(selected)].id : std::string();
    const std::string selectedName = selected >= 0 ? list_[static_cast<std::size_t>(selected)].name : std::string();
    list_ = std::move(list);
    box_.SetItems(names);
    box_.SetItemIndex(audio::FindDevice(list_, selectedId, selectedName));
  }
  Show();
}

void DeviceBox::ShowOpening() {
  box_.SetItemIndex(-1);
  box_.SetText("Opening\u2026");
  form_.SetHint(box_, audio::kDeviceBoxHint);
  opening_ = true;
}

void DeviceBox::Show() {
  const int state = SoundGetOutputState();
  if (!listed_ || state == kSoundOutputOpening) {
    ShowOpening();
    return;
  }
  if (!chosen_.any) {
    // Nothing chosen: the box shows what it showed before, as ever.
    if (opening_ && box_.ItemIndex() < 0) box_.SetText(initialText_);
    opening_ = false;
    return;
  }
  opening_ = false;
  const int entry = audio::FindDevice(list_, chosen_.id, chosen_.name);
  if (entry >= 0) chosen_.index = entry;
  // With no device open (the pilot typed into the box) it shows what was typed.
  if (state == kSoundOutputNone) return;
  const audio::DeviceBoxView view = audio::ViewOfDevice(
      entry, chosen_.name, awayForGood_ && state == kSoundOutputAsChosen ? kSoundOutputOnDefault : state);
  if (view.entry >= 0) {
    box_.SetItemIndex(view.entry);
  } else {
    box_.SetItemIndex(-1);
    box_.SetText(view.text);
  }
  form_.SetHint(box_, view.hint);
}

}  // namespace app
