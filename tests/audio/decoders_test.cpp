#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/byte_source.h"
#include "audio/decoder.h"
#include "audio/mp3_decoder.h"
#include "audio/mp3_frames.h"
#include "audio/vorbis_decoder.h"
#include "audio/wav_decoder.h"
#include "tests/audio/test_audio.h"

namespace audio {
namespace {

using audio::MakeWav;
using audio::Sine;
using audio::WavKind;

std::vector<float> DecodeAll(audio::Decoder& d, std::size_t cap = 1 << 24) {
  const std::size_t ch = d.Format().channels;
  std::vector<float> out;
  std::vector<float> buf(1000 * ch);
  std::size_t n;
  while (out.size() < cap && (n = d.Read(buf.data(), 1000)) > 0)
    out.insert(out.end(), buf.begin(), buf.begin() + n * ch);
  return out;
}

std::unique_ptr<audio::Decoder> OpenMemory(const std::vector<std::uint8_t>& bytes,
                                           audio::Mp3BackendFactory mp3 = nullptr) {
  audio::StreamOrigin origin;
  origin.memory = bytes.data();
  origin.length = bytes.size();
  return audio::OpenDecoder(origin, mp3);
}

struct WavCase {
  const char* name;
  int bits;
  int channels;
  std::uint32_t rate;
  WavKind kind;
  double tolerance;
};

class WavFormats : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFormats, DecodesEverySampleWithinItsResolution) {
  const WavCase c = GetParam();
  std::vector<double> samples = Sine(440, c.rate, 777, c.channels, 0.9);
  if (c.channels == 2) {
    for (std::size_t i = 1; i < samples.size(); i += 2) samples[i] = -samples[i] * 0.5;  // tell the channels apart
  }
  const auto bytes = MakeWav(samples, c.bits, c.channels, c.rate, c.kind);
  auto d = OpenMemory(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().rate, c.rate);
  EXPECT_EQ(d->Format().channels, static_cast<std::uint32_t>(c.channels));
  EXPECT_EQ(d->LengthFrames(), 777);
  const auto out = DecodeAll(*d);
  ASSERT_EQ(out.size(), samples.size());
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], samples[i], c.tolerance) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Encodings, WavFormats,
                         ::testing::Values(WavCase{"u8_mono", 8, 1, 8000, WavKind::kPcm, 1.0 / 64},
                                           WavCase{"s16_stereo", 16, 2, 44100, WavKind::kPcm, 1e-4},
                                           WavCase{"s24_mono", 24, 1, 48000, WavKind::kPcm, 1e-6},
                                           WavCase{"s32_stereo", 32, 2, 96000, WavKind::kPcm, 1e-7},
                                           WavCase{"f32_stereo", 32, 2, 22050, WavKind::kFloat, 1e-7},
                                           WavCase{"f64_mono", 64, 1, 11025, WavKind::kFloat, 1e-7},
                                           WavCase{"ext16_stereo", 16, 2, 32000, WavKind::kExtensiblePcm, 1e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavDecoder, MultiChannelFilePlaysItsFrontPair) {
  std::vector<double> s;
  for (int i = 0; i < 10; ++i) s.insert(s.end(), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  const auto bytes = MakeWav(s, 16, 6, 48000);
  auto d = OpenMemory(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().channels, 2u);
  const auto out = DecodeAll(*d);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_NEAR(out[0], 0.1, 1e-3);
  EXPECT_NEAR(out[1], 0.2, 1e-3);
}

std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
  b[at + 2] = (v >> 16) & 0xFF;
  b[at + 3] = v >> 24;
  return b;
}

TEST(WavDecoder, BadHeadersGiveNoDecoderAndShortDataPlaysWhatIsThere) {
  const auto good = MakeWav(Sine(440, 8000, 100, 1), 16, 1, 8000);  // fmt at 12, data size at 40
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int64_t frames;  // -1: no decoder
  };
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 44 + 51);
  std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);
  std::vector<std::uint8_t> badAlign = good;
  badAlign[32] = 3;
  std::vector<std::uint8_t> zeroChannels = good;
  zeroChannels[22] = 0;
  std::vector<std::uint8_t> adpcm = good;
  adpcm[20] = 2;
  const Case cases[] = {
      {"empty", {}, -1},
      {"riff only", {'R', 'I', 'F', 'F'}, -1},
      {"header cut in fmt", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), -1},
      {"no data chunk", noData, -1},
      {"absurd fmt size", WithSize(good, 16, 0xFFFFFFF0u), -1},
      {"absurd data size", WithSize(good, 40, 0x7FFFFFF0u), 100},
      {"streaming data size", WithSize(good, 40, 0xFFFFFFFFu), 100},
      {"data size 0", WithSize(good, 40, 0), 0},
      {"truncated data", truncated, 25},
      {"block align mismatch", badAlign, -1},
      {"zero channels", zeroChannels, -1},
      {"compressed format", adpcm, -1},
      {"absurd rate", WithSize(good, 24, 0xFFFFFFFFu), -1},
  };
  for (const Case& c : cases) {
    auto d = OpenMemory(c.bytes);
    if (c.frames < 0) {
      EXPECT_FALSE(d) << c.name;
      continue;
    }
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->LengthFrames(), c.frames) << c.name;
    EXPECT_EQ(DecodeAll(*d).size(), static_cast<std::size_t>(c.frames)) << c.name;
  }
}

// A stand-in for a system codec: every byte of data is one sample (its value
// times 100), in whole blocks of the format's size; it asks for the whole
// format chunk and remembers the tag it was given.
class ByteCodec final : public audio::WavBlockCodec {
 public:
  ByteCodec(std::uint32_t rate, std::uint32_t channels, std::size_t block)
      : rate_(rate), channels_(channels), block_(block) {}
  audio::SourceFormat Format() const override { return {rate_, channels_}; }
  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    if (bytes % block_ != 0) held_ = bytes % block_;  // only the last call may hold a partial block
    for (std::size_t i = 0; i < bytes - bytes % block_; ++i) pcm.push_back(static_cast<std::int16_t>(data[i] * 100));
    return true;
  }
  bool Finish(std::vector<std::int16_t>&) override { return true; }
  static std::vector<std::uint8_t> lastFormat;

 private:
  std::uint32_t rate_, channels_;
  std::size_t block_, held_ = 0;
};
std::vector<std::uint8_t> ByteCodec::lastFormat;

std::unique_ptr<audio::WavBlockCodec> MakeByteCodec(const std::vector<std::uint8_t>& fmt) {
  ByteCodec::lastFormat = fmt;
  const std::uint32_t channels = fmt[2] | (fmt[3] << 8);
  if (channels > 6) return nullptr;  // a format this codec does not know
  return std::make_unique<ByteCodec>(fmt[4] | (fmt[5] << 8) | (fmt[6] << 16), channels, fmt[12] | (fmt[13] << 8));
}

TEST(WavDecoder, CompressedDataPlaysThroughThePlatformCodec) {
  using audio::CompressedFormat;
  using audio::MakeRiff;
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 200);
  const std::vector<std::uint8_t> extra = {7, 9};
  const auto stereo = CompressedFormat(0x11, 2, 22050, 11025, 10, 4, extra);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    audio::WavCodecFactory codec;
    std::int64_t frames;  // -1: no decoder
    std::uint32_t rate;
    std::size_t fileChannels;
  } const cases[] = {
      {"fact chunk: its length", MakeRiff(stereo, 333, data), MakeByteCodec, 333, 22050, 2},
      {"no fact chunk: every block", MakeRiff(stereo, -1, data), MakeByteCodec, 500, 22050, 2},
      {"a cut last block is dropped", MakeRiff(stereo, -1, std::vector<std::uint8_t>(data.begin(), data.begin() + 995)),
       MakeByteCodec, 495, 22050, 2},
      {"front pair of six channels", MakeRiff(CompressedFormat(0x02, 6, 8000, 8000, 12, 4), -1, data), MakeByteCodec,
       166, 8000, 6},
      {"data size 0", MakeRiff(stereo, 500, {}), MakeByteCodec, 0, 22050, 2},
      {"the platform has no codec", MakeRiff(stereo, -1, data), nullptr, -1, 0, 0},
      {"the codec refuses the format", MakeRiff(CompressedFormat(0x31, 7, 8000, 1625, 65, 0), -1, data), MakeByteCodec,
       -1, 0, 0},
      {"block size 0", MakeRiff(CompressedFormat(0x11, 2, 22050, 11025, 0, 4), -1, data), MakeByteCodec, -1, 0, 0},
  };
  for (const Case& c : cases) {
    audio::StreamOrigin origin;
    origin.memory = c.file.data();
    origin.length = c.file.size();
    auto d = audio::OpenDecoder(origin, audio::PlatformCodecs(nullptr, c.codec));
    if (c.frames < 0) {
      EXPECT_FALSE(d) << c.name;
      continue;
    }
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->Format().channels, 2u) << c.name;
    EXPECT_EQ(d->Format().rate, c.rate) << c.name;
    const auto out = DecodeAll(*d);
    EXPECT_EQ(static_cast<std::int64_t>(out.size() / 2), c.frames) << c.name;
    if (c.frames > 1) {
      EXPECT_FLOAT_EQ(out[3], data[c.fileChannels + 1] * 100.0f / 32768) << c.name << ": frame 1, right";
    }
  }
  // The codec sees the format chunk whole, its extra bytes included.
  ByteCodec::lastFormat.clear();
  auto file = MakeRiff(stereo, -1, data);
  audio::StreamOrigin origin{nullptr, file.data(), 0, file.size()};
  ASSERT_TRUE(audio::OpenDecoder(origin, audio::PlatformCodecs(nullptr, MakeByteCodec)));
  EXPECT_EQ(ByteCodec::lastFormat, stereo);
}

TEST(DecoderFactory, FindsTheFormatFromTheContentNotTheName) {
  const auto wav = MakeWav(Sine(440, 8000, 100, 1), 16, 1, 8000);
  audio::TempFile misnamed("really_wav.mp3", wav);
  audio::StreamOrigin origin;
  origin.path = misnamed.path();
  auto d = audio::OpenDecoder(origin, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->LengthFrames(), 100);

  audio::TempFile ogg("really_ogg.wav", audio::ReadFile(audio::DataPath("tone440_mono.ogg")));
  origin.path = ogg.path();
  d = audio::OpenDecoder(origin, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().rate, 22050u);

  audio::TempFile text("notes.ogg", std::vector<std::uint8_t>(5000, 'x'));
  origin.path = text.path();
  EXPECT_FALSE(audio::OpenDecoder(origin, nullptr));
  origin.path = "/nonexistent/0.ogg";
  EXPECT_FALSE(audio::OpenDecoder(origin, nullptr));
}

TEST(DecoderFactory, FileSectionPlaysOnlyThatSection) {
  const auto wav = MakeWav(Sine(440, 8000, 100, 1), 16, 1, 8000);
  std::vector<std::uint8_t> padded(37, 0xAB);
  padded.insert(padded.end(), wav.begin(), wav.end());
  padded.insert(padded.end(), 1000, 0x55);
  audio::TempFile f("section.bin", padded);
  audio::StreamOrigin origin;
  origin.path = f.path();
  origin.offset = 37;
  origin.length = wav.size();
  auto d = audio::OpenDecoder(origin, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(DecodeAll(*d).size(), 100u);
}

TEST(VorbisDecoder, DecodesTheToneWithItsLengthAndFrequency) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone440_mono.ogg"));
  ASSERT_FALSE(bytes.empty());
  auto d = OpenMemory(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().channels, 1u);
  EXPECT_EQ(d->LengthFrames(), 11025);
  const auto out = DecodeAll(*d);
  EXPECT_EQ(out.size(), 11025u);
  EXPECT_NEAR(audio::ZeroCrossingFrequency(out, 1, 0, 22050), 440.0, 2.0);
  EXPECT_NEAR(audio::Rms(out, 1, 0, 2000), 0.5 / std::sqrt(2.0), 0.05);
}

TEST(VorbisDecoder, TruncatedOrDamagedFilesPlayWhatDecodesOrNothing) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone440_mono.ogg"));
  for (std::size_t cut : {std::size_t{4}, std::size_t{60}, std::size_t{500}, bytes.size() / 2, bytes.size() - 1}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    if (auto d = OpenMemory(part)) {
      EXPECT_LE(DecodeAll(*d).size(), 11025u) << cut;
    }
  }
  std::vector<std::uint8_t> damaged = bytes;
  for (std::size_t i = 400; i < damaged.size(); i += 37) damaged[i] ^= 0x5A;
  if (auto d = OpenMemory(damaged)) {
    EXPECT_LE(DecodeAll(*d).size(), 20000u);
  }
}

TEST(VorbisDecoder, CommentHeadersOfManyEmptyCommentsPlayLikeAnyOther) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone440_mono.ogg"));
  // The decoder keeps a pointer per comment and a block per comment text: tens
  // of thousands of empty ones outgrow a small arena, with 8-byte pointers at
  // 33000 and with 4-byte ones at 66000.
  for (std::uint32_t count : {0u, 50u, 40000u, 70000u}) {
    const auto crafted = audio::WithEmptyComments(bytes, count);
    auto d = OpenMemory(crafted);
    ASSERT_TRUE(d) << count;
    EXPECT_EQ(d->LengthFrames(), 11025) << count;
    EXPECT_EQ(DecodeAll(*d).size(), 11025u) << count;
  }
}

TEST(VorbisDecoder, ACommentHeaderWhoseLaterPageTheDecoderCannotReadIsRefused) {
  // The decoder reads a comment that runs on past a page it cannot take as
  // part of the packet as lengths of all ones: its arena pointer then walks
  // out of the arena. Such a file is refused before it is opened.
  const auto bytes = audio::ReadFile(audio::DataPath("tone440_mono.ogg"));
  const auto crafted = audio::WithEmptyComments(bytes, 40000);  // 160 kB: three pages
  const std::size_t second = audio::OggPageSize(crafted, 0);
  const std::size_t third = second + audio::OggPageSize(crafted, second);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"a later page of another stream structure version", third + 4, 0xFF},
      {"a later page that does not carry the packet on", third + 5, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = crafted;
    damaged[c.at] = c.value;
    EXPECT_FALSE(OpenMemory(damaged)) << c.what;
  }
  // A page without segments, which the decoder reads with the last page's lacing.
  std::vector<std::uint8_t> empty(crafted.begin() + static_cast<std::ptrdiff_t>(third),
                                  crafted.begin() + static_cast<std::ptrdiff_t>(third + 27));
  empty[26] = 0;
  std::vector<std::uint8_t> withEmptyPage = crafted;
  withEmptyPage.insert(withEmptyPage.begin() + static_cast<std::ptrdiff_t>(third), empty.begin(), empty.end());
  EXPECT_FALSE(OpenMemory(withEmptyPage)) << "an empty page inside the packet";
}

TEST(VorbisDecoder, AResidueOfManyPartitionsDecodesWithoutFault) {
  // Its partitions need more scratch per packet than the decoder's own
  // estimate leaves room for in the arena.
  const auto bytes = audio::ReadFile(audio::DataPath("damaged_residue.ogg"));
  ASSERT_FALSE(bytes.empty());
  if (auto d = OpenMemory(bytes)) DecodeAll(*d, 1 << 20);
}

// --- MP3 framing -----------------------------------------------------------

TEST(Mp3Header, ReadsTheFieldsOfLayerThreeAndRejectsTheRest) {
  struct Case {
    std::uint8_t bytes[4];
    bool valid;
    int version;
    std::uint32_t rate, bitrate, channels, frameBytes, samples;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, 10, 44100, 128000, 2, 417, 1152},  // MPEG-1 128k 44.1k joint stereo
      {{0xFF, 0xFB, 0x92, 0xC4}, true, 10, 44100, 128000, 1, 418, 1152},  // padded, mono
      {{0xFF, 0xF3, 0x40, 0xC4}, true, 20, 22050, 32000, 1, 104, 576},    // MPEG-2
      {{0xFF, 0xE3, 0x10, 0xC4}, true, 25, 11025, 8000, 1, 52, 576},      // MPEG-2.5
      {{0xFF, 0xFD, 0x90, 0x64}, false, 0, 0, 0, 0, 0, 0},                // layer II
      {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0, 0, 0},                // bitrate index 15
      {{0xFF, 0xFB, 0x00, 0x64}, false, 0, 0, 0, 0, 0, 0},                // free format
      {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0, 0, 0},                // reserved rate
      {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0, 0, 0},                // reserved version
      {{0xFF, 0xFB, 0x90, 0x66}, false, 0, 0, 0, 0, 0, 0},                // reserved emphasis
      {{0xFE, 0xFB, 0x90, 0x64}, false, 0, 0, 0, 0, 0, 0},                // no sync
  };
  for (const Case& c : cases) {
    audio::Mp3Header h;
    ASSERT_EQ(audio::ParseMp3Header(c.bytes, h), c.valid) << std::hex << int(c.bytes[1]) << int(c.bytes[2]);
    if (!c.valid) continue;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.rate, c.rate);
    EXPECT_EQ(h.bitrate, c.bitrate);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.frameBytes, c.frameBytes);
    EXPECT_EQ(h.samplesPerFrame, c.samples);
  }
}

std::size_t CountFrames(const std::vector<std::uint8_t>& bytes, audio::Mp3StreamInfo* infoOut = nullptr) {
  auto src = audio::MemoryByteSource(bytes.data(), bytes.size());
  audio::Mp3StreamInfo info;
  if (!audio::ScanMp3Start(*src, info)) return 0;
  if (infoOut) *infoOut = info;
  audio::Mp3FrameReader reader(*src, info);
  std::vector<std::uint8_t> frame;
  std::size_t n = 0;
  while (reader.Next(frame)) ++n;
  return n;
}

TEST(Mp3Frames, EncoderInfoFrameGivesFramesDelayAndPadding) {
  for (const char* name : {"tone1k_stereo.mp3", "tone700_mono_vbr.mp3"}) {
    const auto bytes = audio::ReadFile(audio::DataPath(name));
    audio::Mp3StreamInfo info;
    const std::size_t frames = CountFrames(bytes, &info);
    EXPECT_GT(frames, 5u) << name;
    EXPECT_EQ(static_cast<std::int64_t>(frames), info.frameCount) << name;
    EXPECT_EQ(info.encoderDelay, 576) << name;
    EXPECT_GT(info.encoderPadding, 0) << name;
  }
}

TEST(Mp3Frames, JunkTagsAndCutsAreSteppedOver) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone1k_stereo.mp3"));
  const std::size_t frames = CountFrames(bytes);
  // An ID3v2 tag before, junk between two frames, an ID3v1 tag after.
  std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};
  tagged.insert(tagged.end(), 128, 0);
  const std::size_t start = tagged.size();
  tagged.insert(tagged.end(), bytes.begin(), bytes.end());
  tagged.insert(tagged.begin() + static_cast<std::ptrdiff_t>(start + 2000), 300, 0x11);
  std::vector<std::uint8_t> v1 = {'T', 'A', 'G'};
  v1.resize(128, 0xFF);
  tagged.insert(tagged.end(), v1.begin(), v1.end());
  const std::size_t found = CountFrames(tagged);
  EXPECT_GE(found + 1, frames);  // the frame the junk landed in is lost at most
  EXPECT_LE(found, frames);

  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  EXPECT_LT(CountFrames(cut), frames);
  EXPECT_EQ(CountFrames(std::vector<std::uint8_t>(10000, 0xFF)), 0u);
  EXPECT_EQ(CountFrames(std::vector<std::uint8_t>{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}), 0u);
}

// A stand-in codec: each frame decodes to its own index, after a delay of
// marker samples, so trimming is visible sample by sample.
class FakeCodec final : public audio::Mp3FrameDecoder {
 public:
  explicit FakeCodec(std::uint32_t channels, std::uint32_t spf) : channels_(channels), spf_(spf) {}
  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    if (!started_) pcm.insert(pcm.end(), kDelay * channels_, -1);
    started_ = true;
    std::size_t at = 0;
    while (at + 4 <= bytes) {
      audio::Mp3Header h;
      if (!audio::ParseMp3Header(data + at, h)) return false;
      pcm.insert(pcm.end(), spf_ * channels_, static_cast<std::int16_t>(++frames_));
      at += h.frameBytes;
    }
    return at == bytes;
  }
  bool Finish(std::vector<std::int16_t>&) override { return true; }
  int DecoderDelay() const override { return kDelay; }
  static constexpr int kDelay = 529;

 private:
  std::uint32_t channels_, spf_;
  bool started_ = false;
  std::int16_t frames_ = 0;
};

std::unique_ptr<audio::Mp3FrameDecoder> MakeFake(const audio::Mp3StreamInfo& info) {
  return std::make_unique<FakeCodec>(info.first.channels, info.first.samplesPerFrame);
}

TEST(Mp3Decoder, TrimsEncoderDelayAndPaddingToTheOriginalLength) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone1k_stereo.mp3"));
  auto d = OpenMemory(bytes, MakeFake);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().rate, 44100u);
  EXPECT_EQ(d->Format().channels, 2u);
  // The source was 0.3 s at 44.1 kHz.
  EXPECT_EQ(d->LengthFrames(), 13230);
  const auto out = DecodeAll(*d);
  ASSERT_EQ(out.size(), 13230u * 2);
  // The first frame's samples start 576 samples in: frame 1 holds 1152.
  EXPECT_FLOAT_EQ(out[0], 1.0f / 32768);
  EXPECT_FLOAT_EQ(out[(1152 - 576) * 2], 2.0f / 32768);
}

TEST(Mp3Decoder, PlaysEveryFrameWhenTheDataDoesNotEndAtTheCountedFrame) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone1k_stereo.mp3"));
  audio::Mp3StreamInfo info;
  const auto frames = static_cast<std::int64_t>(CountFrames(bytes, &info));
  ASSERT_EQ(frames, info.frameCount);
  // The info frame's count of frames, as a tool that kept an old tag leaves it.
  std::vector<std::uint8_t> recounted = bytes;
  const auto tag = std::search(recounted.begin(), recounted.end(), std::begin("Info"), std::end("Info") - 1);
  ASSERT_NE(tag, recounted.end());
  const std::size_t count = static_cast<std::size_t>(tag - recounted.begin()) + 8;
  recounted[count] = recounted[count + 1] = recounted[count + 2] = recounted[count + 3] = 0;
  std::vector<std::uint8_t> joined = bytes;
  joined.insert(joined.end(), bytes.begin(), bytes.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::int64_t frames;  // decoded: the encoder delay is dropped, nothing at the end
  } const cases[] = {
      {"two files joined", joined, (2 * frames + 1) * 1152 - 576},  // the second info frame decodes as silence
      {"count of 0", recounted, frames * 1152 - 576},
  };
  for (const Case& c : cases) {
    auto d = OpenMemory(c.file, MakeFake);
    ASSERT_TRUE(d) << c.name;
    const auto out = DecodeAll(*d);
    EXPECT_EQ(static_cast<std::int64_t>(out.size() / 2), c.frames) << c.name;
    ASSERT_FALSE(out.empty()) << c.name;
    EXPECT_FLOAT_EQ(out.back(), static_cast<float>(c.frames / 1152 + 1) / 32768)
        << c.name << ": the last frame's samples";
  }
}

TEST(WavDecoder, MpegLayerThreeInARiffWrapperPlaysAsMp3) {
  const auto mp3 = audio::ReadFile(audio::DataPath("tone1k_stereo.mp3"));
  // MPEGLAYER3WAVEFORMAT: id 1, flags 2 (padding off), block size, frames per block 1, codec delay.
  const auto fmt = audio::CompressedFormat(0x55, 2, 44100, 16000, 1, 0, {1, 0, 2, 0, 0, 0, 0xA1, 1, 1, 0, 0x71, 5});
  const auto wrapped = audio::MakeRiff(fmt, 13230, mp3);
  auto d = OpenMemory(wrapped, MakeFake);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format().rate, 44100u);
  EXPECT_EQ(DecodeAll(*d).size(), 13230u * 2);
  EXPECT_FALSE(OpenMemory(wrapped, nullptr));
}

TEST(Mp3Decoder, NoCodecOrNoStreamGivesNoDecoder) {
  const auto bytes = audio::ReadFile(audio::DataPath("tone1k_stereo.mp3"));
  EXPECT_FALSE(OpenMemory(bytes, nullptr));
  EXPECT_FALSE(OpenMemory(std::vector<std::uint8_t>(3000, 0), MakeFake));
}

}  // namespace
}  // namespace audio
