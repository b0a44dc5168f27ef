#include "audio/rate_adapter.h"

#include <cstring>

#include "audio/mixer.h"

namespace audio {
namespace {

// Mix frames rendered per conversion step: small, so that little mix runs
// ahead of what the device has asked for.
constexpr std::size_t kChunkFrames = 128;

}  // namespace

RateAdapter::RateAdapter(std::uint32_t mixerRate, std::uint32_t deviceRate, std::size_t maxDeviceFrames)
    : mixerRate_(mixerRate), deviceRate_(deviceRate), resampler_(mixerRate, deviceRate) {
  mixed_.resize(kChunkFrames * 2);
  converted_.resize((maxDeviceFrames + resampler_.MaxOutput(kChunkFrames)) * 2);
}

void RateAdapter::Render(Mixer& mixer, float* out, std::size_t frames) {
  if (!Converts()) {
    mixer.Render(out, frames);
    return;
  }
  while (convertedFrames_ < frames) {
    mixer.Render(mixed_.data(), kChunkFrames);
    convertedFrames_ += resampler_.Process(mixed_.data(), kChunkFrames, converted_.data() + convertedFrames_ * 2);
  }
  std::memcpy(out, converted_.data(), frames * 2 * sizeof(float));
  std::memmove(converted_.data(), converted_.data() + frames * 2, (convertedFrames_ - frames) * 2 * sizeof(float));
  convertedFrames_ -= frames;
}

std::int64_t RateAdapter::ToTimeline(std::int64_t deviceFrames) const {
  if (!Converts()) return deviceFrames;
  return deviceFrames * mixerRate_ / deviceRate_;
}

void RateAdapter::Restart() {
  resampler_.Reset();
  convertedFrames_ = 0;
}

}  // namespace audio
