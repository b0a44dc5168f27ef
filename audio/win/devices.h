#pragma once
// The library's device numbering: 0 is the silent device, 1 the system's
// default output, 2 and up each active output endpoint in the order the
// system lists them. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace audio::win {

struct DeviceEntry {
  std::string description;  // system code page
  std::wstring endpointId;  // empty for devices 0 and 1
};

class DeviceList {
 public:
  // Lists the devices anew (the first call, and every question for device 0).
  void Refresh();
  // nullptr past the last device; valid until the next Refresh.
  const char* Description(std::uint32_t device);
  // nullptr past the last device.
  const DeviceEntry* Entry(std::uint32_t device);

 private:
  std::vector<DeviceEntry> entries_;
  bool listed_ = false;
};

}  // namespace audio::win
