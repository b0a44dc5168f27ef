#pragma once
// An output endpoint through WASAPI in shared mode, event-driven. The device
// is opened and used only on the output's own mixing thread, which has its own
// COM apartment and registers with the multimedia scheduler as "Audio".
//
// The thread stops the device and sleeps on an event while nothing sounds. It
// never leaves the pilot in silence for good:
//  - when the chosen endpoint cannot be opened (unplugged, gone), the system's
//    default output plays instead, and every play from idle tries the chosen
//    one again, returning to it as soon as it opens;
//  - when the device fails in use (an error, or no buffer event for 2 s), the
//    output reopens at once (the chosen endpoint, else the default), so the
//    sounding item goes on; a device that fails again within a second leaves
//    the streams to end in real time on the silent clock until the next play,
//    which tries again;
//  - "Default" follows the system: a play from idle that finds another default
//    endpoint reopens on it.
// Every stream keeps the rate of the first device opened; a device of another
// rate gets the mix through a RateAdapter.
//
// Threads: constructor, Start, Wake and the destructor on the GUI thread.

#include <cstdint>
#include <string>
#include <thread>

#include "audio/output.h"
#include "audio/win/com.h"
#include "audio/win/output_status.h"
#include "forms/handles.h"

namespace audio::win {

class WasapiOutput final : public Output {
 public:
  // An empty id chooses the system's default output. `silentRate` is the
  // mixer's rate when no output can be opened at all.
  WasapiOutput(std::wstring chosenId, std::uint32_t silentRate, OutputStatus& status);
  ~WasapiOutput() override;
  // Waits for the first attempt to open a device; true unless the thread
  // could not start (with no output open, streams run on in silence).
  bool Start(Mixer& mixer) override;
  void Wake() override;

 private:
  void Run(Mixer& mixer);

  std::wstring chosenId_;
  std::uint32_t silentRate_;
  OutputStatus& status_;
  forms::KernelHandle shutdown_;
  forms::KernelHandle wake_;
  forms::KernelHandle opened_;  // set by the thread once the open has succeeded or failed
  bool openResult_ = false;     // written before opened_ is set
  std::thread thread_;
};

}  // namespace audio::win
