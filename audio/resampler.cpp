#include "audio/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace audio {
namespace {

constexpr int kPhases = 256;
constexpr std::uint32_t kMaxExactPhases = 1024;
constexpr std::size_t kFifoBlock = 1024;
constexpr double kPi = 3.14159265358979323846;

double Blackman(double x) {  // x in [-1, 1]
  return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2.0 * kPi * x);
}

}  // namespace

Resampler::Resampler(std::uint32_t inRate, std::uint32_t outRate)
    : in_(inRate), out_(outRate), passthrough_(inRate == outRate) {
  if (passthrough_) return;
  // Below the lower rate's Nyquist frequency, with room for the transition band.
  const double cutoff = 0.94 * std::min(1.0, static_cast<double>(out_) / in_);
  half_ = std::clamp(static_cast<int>(std::ceil(8.0 / cutoff)), 8, 64);
  const std::uint32_t divisor = std::gcd(in_, out_);
  exactPhases_ = out_ / divisor <= kMaxExactPhases;
  phaseUnit_ = divisor;
  phases_ = exactPhases_ ? static_cast<int>(out_ / divisor) : kPhases;
  const int taps = 2 * half_;
  table_.assign(static_cast<std::size_t>(phases_ + 1) * taps, 0.0f);
  for (int p = 0; p <= phases_; ++p) {
    const double phase = static_cast<double>(p) / phases_;
    double sum = 0.0;
    std::vector<double> row(taps);
    for (int m = 0; m < taps; ++m) {
      const double d = (m - half_ + 1) - phase;  // distance from the output instant
      const double x = cutoff * d;
      const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      const double w = std::abs(d) >= half_ ? 0.0 : Blackman(d / half_);
      row[m] = cutoff * sinc * w;
      sum += row[m];
    }
    // Unity gain at DC in every phase, so a constant stays constant.
    for (int m = 0; m < taps; ++m) table_[static_cast<std::size_t>(p) * taps + m] = static_cast<float>(row[m] / sum);
  }
  taps_.resize(taps);
  fifo_.resize((kFifoBlock + 2 * half_ + 2) * 2);
  Reset();
}

void Resampler::Reset() {
  inputs_ = outputs_ = 0;
  pos_ = 0;
  frac_ = 0;
  if (passthrough_) return;
  // Silence before the first input, so the first output needs no special case.
  fifoFrames_ = static_cast<std::size_t>(half_ - 1);
  fifoStart_ = -(half_ - 1);
  std::fill(fifo_.begin(), fifo_.end(), 0.0f);
}

std::int64_t Resampler::OutputLength(std::int64_t inFrames, std::uint32_t inRate, std::uint32_t outRate) {
  if (inFrames <= 0) return 0;
  if (inRate == outRate) return inFrames;
  // Outputs whose instant lies before the end of the input. Rates are below
  // 2^20, so inputs below 2^42 (a century at 768 kHz) cannot overflow.
  const auto n =
      static_cast<std::uint64_t>(std::min<std::int64_t>(inFrames, std::int64_t{1} << 42)) * outRate + inRate - 1;
  return static_cast<std::int64_t>(n / inRate);
}

std::size_t Resampler::MaxOutput(std::size_t inFrames) const {
  if (passthrough_) return inFrames;
  return static_cast<std::size_t>(static_cast<std::uint64_t>(inFrames) * out_ / in_) + 2;
}

std::size_t Resampler::MaxFlush() const { return passthrough_ ? 0 : MaxOutput(static_cast<std::size_t>(half_)) + 2; }

void Resampler::Append(const float* in, std::size_t frames) {
  std::memcpy(fifo_.data() + fifoFrames_ * 2, in, frames * 2 * sizeof(float));
  fifoFrames_ += frames;
}

// Writes outputs while the input they need is in the fifo and their count
// stays below `limit`; then drops the inputs no later output needs.
std::size_t Resampler::Produce(float* out, std::int64_t limit) {
  const int taps = 2 * half_;
  const std::uint64_t whole = in_ / out_;
  const std::uint64_t part = in_ % out_;
  std::size_t written = 0;
  while (outputs_ < limit && pos_ + half_ < fifoStart_ + static_cast<std::int64_t>(fifoFrames_)) {
    const float* k;
    if (exactPhases_) {
      k = table_.data() + static_cast<std::size_t>(frac_ / phaseUnit_) * taps;
    } else {
      const double exact = static_cast<double>(frac_) / out_ * phases_;
      const int row = std::min(static_cast<int>(exact), phases_ - 1);
      const float t = static_cast<float>(exact - row);
      const float* a = table_.data() + static_cast<std::size_t>(row) * taps;
      const float* b = a + taps;
      for (int m = 0; m < taps; ++m) taps_[m] = a[m] + (b[m] - a[m]) * t;
      k = taps_.data();
    }
    const float* x = fifo_.data() + (pos_ - half_ + 1 - fifoStart_) * 2;
    float left = 0.0f;
    float right = 0.0f;
    for (int m = 0; m < taps; ++m) {
      left += x[2 * m] * k[m];
      right += x[2 * m + 1] * k[m];
    }
    out[2 * written] = left;
    out[2 * written + 1] = right;
    ++written;
    ++outputs_;
    pos_ += static_cast<std::int64_t>(whole);
    frac_ += part;
    if (frac_ >= out_) {
      frac_ -= out_;
      ++pos_;
    }
  }
  const std::int64_t keepFrom = std::min(pos_ - half_ + 1, fifoStart_ + static_cast<std::int64_t>(fifoFrames_));
  if (keepFrom > fifoStart_) {
    const auto drop = static_cast<std::size_t>(keepFrom - fifoStart_);
    std::memmove(fifo_.data(), fifo_.data() + drop * 2, (fifoFrames_ - drop) * 2 * sizeof(float));
    fifoFrames_ -= drop;
    fifoStart_ = keepFrom;
  }
  return written;
}

std::size_t Resampler::Process(const float* in, std::size_t inFrames, float* out) {
  inputs_ += static_cast<std::int64_t>(inFrames);
  if (passthrough_) {
    std::memcpy(out, in, inFrames * 2 * sizeof(float));
    outputs_ += static_cast<std::int64_t>(inFrames);
    return inFrames;
  }
  std::size_t written = 0;
  const std::size_t capacity = fifo_.size() / 2;
  while (inFrames > 0) {
    const std::size_t take = std::min(inFrames, capacity - fifoFrames_);
    Append(in, take);
    in += take * 2;
    inFrames -= take;
    written += Produce(out + written * 2, INT64_MAX);
  }
  return written;
}

std::size_t Resampler::Flush(float* out) {
  if (passthrough_) return 0;
  const std::int64_t target = OutputLength(inputs_, in_, out_);
  std::size_t written = 0;
  const float zeros[2 * 16] = {};
  for (int padded = 0; padded < half_ + 1 && outputs_ < target; padded += 16) {
    const std::size_t capacity = fifo_.size() / 2 - fifoFrames_;
    Append(zeros, std::min<std::size_t>(16, capacity));
    written += Produce(out + written * 2, target);
  }
  return written;
}

}  // namespace audio
