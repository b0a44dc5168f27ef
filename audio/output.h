#pragma once
// An output device as the engine sees it: it owns the mixing thread, which
// asks the mixer for frames and reports what the device has played.
//
// Threads: the GUI thread constructs it, calls Start and Wake, and destroys
// it; everything else happens on the output's own thread.

#include <cstdint>

namespace audio {

class Mixer;

class Output {
 public:
  virtual ~Output() = default;  // signals the mixing thread to end, then joins it
  // Opens the device and starts the mixing thread on `mixer`, whose rate is set
  // before this returns; false when the device cannot be opened.
  virtual bool Start(Mixer& mixer) = 0;
  // A stream was attached or output resumed: leave the idle wait.
  virtual void Wake() = 0;
};

// Renders in real time with no device: frames count as played when their time
// has come. Used by the silent device and by a device that failed while in use.
class SilentClock {
 public:
  SilentClock(Mixer& mixer, std::uint32_t rate) : mixer_(mixer), rate_(rate) {}
  // Starts the clock at the present moment.
  void Begin();
  // Reports the frames whose time has come as played and renders one block
  // ahead of them; returns the milliseconds until the next step is due.
  int Step();
  // Every frame that a stream put into the timeline has had its time.
  bool Quiet() const;

 private:
  Mixer& mixer_;
  std::uint32_t rate_;
  std::int64_t startNanos_ = 0;
  std::int64_t startWritten_ = 0;
  std::int64_t due_ = 0;
  float block_[2 * 1024] = {};
};

}  // namespace audio
