#pragma once
// Band-limited sample-rate conversion of interleaved stereo float, streaming:
// a windowed-sinc kernel in a table of phases with exact integer tracking of
// the input position (no drift over hours). Where the two rates share a large
// divisor (44.1 kHz to 48 kHz: 160 phases) the table holds every phase that
// occurs; otherwise 256 phases, interpolated. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio {

class Resampler {
 public:
  Resampler(std::uint32_t inRate, std::uint32_t outRate);

  // Most outputs that Process can write for `inFrames` inputs.
  std::size_t MaxOutput(std::size_t inFrames) const;
  // Takes every input frame and writes the outputs now computable; returns their count.
  std::size_t Process(const float* in, std::size_t inFrames, float* out);
  // After the last input: writes the remaining outputs (at most MaxOutput(0)
  // plus the kernel's half width), so the whole stream has OutputLength(inputs) frames.
  std::size_t Flush(float* out);
  std::size_t MaxFlush() const;
  void Reset();

  static std::int64_t OutputLength(std::int64_t inFrames, std::uint32_t inRate, std::uint32_t outRate);

 private:
  std::size_t Produce(float* out, std::int64_t limit);
  void Append(const float* in, std::size_t frames);

  std::uint32_t in_;
  std::uint32_t out_;
  bool passthrough_;
  int half_ = 0;  // taps each side of the output instant
  int phases_ = 0;
  bool exactPhases_ = false;  // row = frac_ / phaseUnit_, no interpolation
  std::uint64_t phaseUnit_ = 1;
  std::vector<float> table_;  // (phases_ + 1) rows of 2 * half_ taps
  std::vector<float> fifo_;   // stereo input frames; fifo_[0] is input index fifoStart_
  std::size_t fifoFrames_ = 0;
  std::int64_t fifoStart_ = 0;
  std::int64_t pos_ = 0;    // input index of the next output instant
  std::uint64_t frac_ = 0;  // its fraction, in units of 1/out_
  std::int64_t inputs_ = 0;
  std::int64_t outputs_ = 0;
  std::vector<float> taps_;
};

}  // namespace audio
