#include <gtest/gtest.h>

#include <cmath>

#include "audio/resampler.h"
#include "tests/audio/test_audio.h"

namespace audio {
namespace {

std::vector<float> Convert(audio::Resampler& r, const std::vector<float>& in, std::size_t chunk) {
  std::vector<float> out;
  std::vector<float> buf;
  for (std::size_t at = 0; at < in.size() / 2; at += chunk) {
    const std::size_t n = std::min(chunk, in.size() / 2 - at);
    buf.resize(r.MaxOutput(n) * 2);
    const std::size_t got = r.Process(in.data() + at * 2, n, buf.data());
    EXPECT_LE(got, r.MaxOutput(n));
    out.insert(out.end(), buf.begin(), buf.begin() + got * 2);
  }
  buf.resize(r.MaxFlush() * 2 + 2);
  const std::size_t tail = r.Flush(buf.data());
  EXPECT_LE(tail, r.MaxFlush());
  out.insert(out.end(), buf.begin(), buf.begin() + tail * 2);
  return out;
}

std::vector<float> StereoSine(double freq, std::uint32_t rate, std::size_t frames) {
  std::vector<float> v;
  for (std::size_t i = 0; i < frames; ++i) {
    const float s = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * freq * i / rate));
    v.push_back(s);
    v.push_back(-s);
  }
  return v;
}

struct RateCase {
  std::uint32_t in, out;
};

class ResamplerRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ResamplerRates, KeepsLengthFrequencyAndAmplitudeWhateverTheChunks) {
  const RateCase c = GetParam();
  const std::size_t frames = c.in / 2 + 17;  // about half a second, not a round number
  const auto in = StereoSine(440.0, c.in, frames);
  audio::Resampler whole(c.in, c.out);
  const auto out = Convert(whole, in, 4096);
  EXPECT_EQ(static_cast<std::int64_t>(out.size() / 2), audio::Resampler::OutputLength(frames, c.in, c.out));
  EXPECT_NEAR(audio::ZeroCrossingFrequency(out, 2, 0, c.out), 440.0, 1.0);
  EXPECT_NEAR(audio::Rms(out, 2, 0, c.out / 20), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(audio::Rms(out, 2, 1, c.out / 20), 0.5 / std::sqrt(2.0), 0.01);

  audio::Resampler small(c.in, c.out);
  const auto pieces = Convert(small, in, 7);
  ASSERT_EQ(pieces.size(), out.size());
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(pieces[i], out[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Ratios, ResamplerRates,
                         ::testing::Values(RateCase{44100, 48000}, RateCase{48000, 44100}, RateCase{8000, 48000},
                                           RateCase{96000, 48000}, RateCase{22050, 44100}, RateCase{48000, 48000},
                                           RateCase{11025, 44100},
                                           RateCase{44100, 47999}));  // no common divisor: interpolated phases

TEST(Resampler, ConstantInputStaysConstant) {
  audio::Resampler r(44100, 48000);
  std::vector<float> in(2 * 4410, 0.25f);
  const auto out = Convert(r, in, 1000);
  for (std::size_t i = 200; i < out.size() - 200; ++i) ASSERT_NEAR(out[i], 0.25f, 1e-4) << i;
}

TEST(Resampler, DownsamplingRemovesToneAboveTheNewNyquist) {
  audio::Resampler r(96000, 44100);
  const auto out = Convert(r, StereoSine(30000.0, 96000, 48000), 4096);
  EXPECT_LT(audio::Rms(out, 2, 0, 2000), 0.01);
}

TEST(Resampler, OutputLengthCountsOutputsBeforeTheEndOfTheInput) {
  EXPECT_EQ(audio::Resampler::OutputLength(0, 44100, 48000), 0);
  EXPECT_EQ(audio::Resampler::OutputLength(44100, 44100, 48000), 48000);
  EXPECT_EQ(audio::Resampler::OutputLength(1, 44100, 48000), 2);  // instants 0 and 0.92
  EXPECT_EQ(audio::Resampler::OutputLength(441, 44100, 48000), 480);
  EXPECT_EQ(audio::Resampler::OutputLength(442, 44100, 48000), 482);
  EXPECT_EQ(audio::Resampler::OutputLength(3, 48000, 16000), 1);
  EXPECT_EQ(audio::Resampler::OutputLength(4, 48000, 16000), 2);
}

}  // namespace
}  // namespace audio
