#pragma once
// Plays the mix on a device whose rate is not the mixer's: the output
// reopened on another endpoint (the default output in place of a headset that
// went, the headset back again) keeps the rate that every stream was made for,
// and this converts the mix to the device's rate on its way out. It also maps
// the frames the device has played back onto the mixer's timeline.
//
// Threads: the output's mixing thread only (built when the device opens).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/resampler.h"

namespace audio {

class Mixer;

class RateAdapter {
 public:
  // Frames the device may ask for at once (its buffer).
  RateAdapter(std::uint32_t mixerRate, std::uint32_t deviceRate, std::size_t maxDeviceFrames);

  bool Converts() const { return mixerRate_ != deviceRate_; }
  // Renders `frames` stereo frames at the device's rate from the mixer.
  void Render(Mixer& mixer, float* out, std::size_t frames);
  // Timeline frames that `deviceFrames` of the device's make.
  std::int64_t ToTimeline(std::int64_t deviceFrames) const;
  // A new start of the device: what was converted but not handed over is dropped.
  void Restart();

 private:
  std::uint32_t mixerRate_;
  std::uint32_t deviceRate_;
  Resampler resampler_;
  std::vector<float> mixed_;      // one chunk of the mix
  std::vector<float> converted_;  // at the device rate, not yet handed over
  std::size_t convertedFrames_ = 0;
};

}  // namespace audio
