#include "audio/win/devices.h"

#include <mmdeviceapi.h>
#include <propidl.h>

#include <atomic>

#include "audio/device_choice.h"
#include "audio/win/com.h"
#include "audio/win/output_status.h"
#include "forms/system_error.h"
#include "forms/text_win.h"

namespace audio::win {
namespace {

// PKEY_Device_FriendlyName, spelled out so no GUID-defining header is needed.
const PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

class PropVariant {
 public:
  PropVariant() { PropVariantInit(&v_); }
  ~PropVariant() { ComClearPropVariant(&v_); }
  PropVariant(const PropVariant&) = delete;
  PropVariant& operator=(const PropVariant&) = delete;
  PROPVARIANT* get() { return &v_; }

 private:
  PROPVARIANT v_;
};

// The output's fixed devices, before its endpoints.
std::vector<DeviceEntry> FixedDevices() { return {{kNoSoundName, "", L""}, {kDefaultName, "", L""}}; }

// Every active endpoint of one direction after `out`'s fixed entries; COM
// must be usable on the thread.
void ListEndpoints(EDataFlow flow, const char* unnamed, std::vector<DeviceEntry>& out) {
  ComPtr<IMMDeviceEnumerator> enumerator;
  if (const HRESULT made =
          ComCreateInstance(__uuidof(MMDeviceEnumerator), __uuidof(IMMDeviceEnumerator), enumerator.PutVoid());
      FAILED(made)) {
    forms::TraceHresult("CoCreateInstance MMDeviceEnumerator", made);
    return;
  }
  ComPtr<IMMDeviceCollection> devices;
  if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, devices.Put()))) return;
  UINT count = 0;
  if (FAILED(devices->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IMMDevice> device;
    CoTaskMem<wchar_t> id;
    if (FAILED(devices->Item(i, device.Put())) || FAILED(device->GetId(id.Put())) || id.get() == nullptr) continue;
    DeviceEntry entry;
    entry.endpointId = id.get();
    entry.id = NarrowText(id.get());
    ComPtr<IPropertyStore> props;
    PropVariant name;
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, props.Put())) &&
        SUCCEEDED(props->GetValue(kFriendlyName, name.get())) && name.get()->vt == VT_LPWSTR) {
      entry.description = NarrowText(name.get()->pwszVal);
    }
    if (entry.description.empty()) entry.description = unnamed + std::to_string(i + 1);
    out.push_back(std::move(entry));
  }
}

std::vector<DeviceEntry> ListDevices() {
  std::vector<DeviceEntry> out = FixedDevices();
  ListEndpoints(eRender, "Output ", out);
  return out;
}

std::vector<DeviceEntry> ListInputs() {
  std::vector<DeviceEntry> out = {{kDefaultName, "", L""}};
  ListEndpoints(eCapture, "Input ", out);
  return out;
}

std::atomic<DeviceLister> gLister{&ListDevices};

}  // namespace

void SetDeviceLister(DeviceLister lister) { gLister.store(lister != nullptr ? lister : &ListDevices); }

std::vector<DeviceEntry> ListDevicesNow() { return gLister.load()(); }

std::string NarrowText(const wchar_t* text) { return text ? forms::Utf8(text) : std::string(); }

std::wstring WideText(const char* text) { return text ? forms::Wide(text) : std::wstring(); }

DeviceList::~DeviceList() { Stop(); }

void DeviceList::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<DeviceEntry> DeviceList::List() const { return flow_ == Flow::kInput ? ListInputs() : gLister.load()(); }

std::vector<DeviceEntry> DeviceList::FixedEntries() const {
  if (flow_ == Flow::kInput) return {{kDefaultName, "", L""}};
  return FixedDevices();
}

void DeviceList::Refresh() {
  std::optional<std::vector<DeviceEntry>> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(ready_);
  }
  if (ready) {
    entries_ = std::move(*ready);
  } else if (!listed_ && flow_ == Flow::kInput) {
    // Inputs are only ever listed in the background: until then, the default one.
    entries_ = FixedEntries();
  } else if (!listed_) {
    try {
      ComApartment com(COINIT_APARTMENTTHREADED);
      entries_ = com.Usable() ? List() : FixedEntries();
    } catch (...) {
      // Out of memory while listing: the fixed devices remain.
      entries_ = FixedEntries();
    }
  }
  listed_ = true;
}

void DeviceList::RefreshInBackground(OutputStatus& status) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    requested_ = true;
  }
  if (!thread_.joinable()) thread_ = std::thread([this, &status] { Lister(&status); });
  wake_.notify_all();
}

void DeviceList::Offer(std::vector<DeviceEntry> list, OutputStatus& status) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    ready_ = std::move(list);
  }
  status.Notify();
}

bool DeviceList::HasList() {
  if (listed_) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_.has_value();
}

void DeviceList::Lister(OutputStatus* status) {
  try {
    ComApartment com(COINIT_MULTITHREADED);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || requested_; });
      if (stop_) return;
      requested_ = false;
      lock.unlock();
      std::vector<DeviceEntry> list = com.Usable() ? List() : std::vector<DeviceEntry>{};
      lock.lock();
      if (list.empty()) continue;
      ready_ = std::move(list);
      status->Notify();
    }
  } catch (...) {
    // Nothing leaves the thread's entry; the list in use stays.
  }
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

const char* DeviceList::Id(std::uint32_t device) {
  const DeviceEntry* e = Entry(device);
  return e ? e->id.c_str() : nullptr;
}

}  // namespace audio::win
