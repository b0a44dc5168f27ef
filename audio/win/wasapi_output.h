#pragma once
// An output endpoint through WASAPI in shared mode, event-driven. The device
// is opened and used only on the output's own mixing thread, which has its own
// COM apartment and registers with the multimedia scheduler as "Audio".
//
// The thread stops the device and sleeps on an event while nothing sounds. If
// the device fails or vanishes while in use, the thread goes on as the silent
// device, so streams still end in real time.
//
// Threads: constructor, Start, Wake and the destructor on the GUI thread.

#include <cstdint>
#include <string>
#include <thread>

#include "audio/output.h"
#include "audio/win/com.h"

namespace audio::win {

class WasapiOutput final : public Output {
 public:
  // An empty id opens the default output.
  explicit WasapiOutput(std::wstring endpointId);
  ~WasapiOutput() override;
  bool Start(Mixer& mixer) override;
  void Wake() override;

 private:
  void Run(Mixer& mixer);

  std::wstring endpointId_;
  EventHandle shutdown_;
  EventHandle wake_;
  EventHandle opened_;  // set by the thread once the open has succeeded or failed
  bool openResult_ = false;  // written before opened_ is set
  std::thread thread_;
};

}  // namespace audio::win
