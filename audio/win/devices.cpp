#include "audio/win/devices.h"

#include <mmdeviceapi.h>
#include <propidl.h>

#include "audio/win/com.h"

namespace audio::win {
namespace {

// PKEY_Device_FriendlyName, spelled out so no GUID-defining header is needed.
const PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

class PropVariant {
 public:
  PropVariant() { PropVariantInit(&v_); }
  ~PropVariant() { PropVariantClear(&v_); }
  PropVariant(const PropVariant&) = delete;
  PropVariant& operator=(const PropVariant&) = delete;
  PROPVARIANT* get() { return &v_; }

 private:
  PROPVARIANT v_;
};

void ListEndpoints(std::vector<DeviceEntry>& out) {
  ComApartment com(COINIT_APARTMENTTHREADED);
  if (!com.Usable()) return;
  ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid()))) {
    return;
  }
  ComPtr<IMMDeviceCollection> devices;
  if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, devices.Put()))) return;
  UINT count = 0;
  if (FAILED(devices->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IMMDevice> device;
    CoTaskMem<wchar_t> id;
    if (FAILED(devices->Item(i, device.Put())) || FAILED(device->GetId(id.Put()))) continue;
    DeviceEntry entry;
    entry.endpointId = id.get();
    ComPtr<IPropertyStore> props;
    PropVariant name;
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, props.Put())) && SUCCEEDED(props->GetValue(kFriendlyName, name.get())) &&
        name.get()->vt == VT_LPWSTR) {
      entry.description = NarrowText(name.get()->pwszVal);
    }
    if (entry.description.empty()) entry.description = "Output " + std::to_string(i + 1);
    out.push_back(std::move(entry));
  }
}

}  // namespace

std::string NarrowText(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

void DeviceList::Refresh() {
  std::vector<DeviceEntry> entries;
  entries.push_back({"No sound", L""});
  entries.push_back({"Default", L""});
  try {
    ListEndpoints(entries);
  } catch (...) {
    // Out of memory while listing: the two fixed devices remain.
  }
  entries_ = std::move(entries);
  listed_ = true;
}

const DeviceEntry* DeviceList::Entry(std::uint32_t device) {
  if (!listed_) Refresh();
  return device < entries_.size() ? &entries_[device] : nullptr;
}

const char* DeviceList::Description(std::uint32_t device) {
  if (device == 0) Refresh();
  const DeviceEntry* e = Entry(device);
  return e ? e->description.c_str() : nullptr;
}

}  // namespace audio::win
