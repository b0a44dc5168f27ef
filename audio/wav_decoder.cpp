#include "audio/wav_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mp3_decoder.h"

namespace audio {
namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagMpegLayer3 = 0x55;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Format chunks of compressed data carry their codec's parameters (MS ADPCM:
// 50 bytes); more than this is not a format chunk a codec would take.
constexpr std::uint32_t kMaxFormatChunk = 4096;
// A chunk header is read per step, so a file of many tiny chunks ends the walk here.
constexpr int kMaxChunks = 4096;
constexpr std::size_t kReadBlockBytes = 16384;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

enum class SampleKind { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32, kFloat64, kCompressed, kMpegLayer3 };

struct WavLayout {
  SampleKind kind = SampleKind::kSigned16;
  std::uint32_t rate = 0;
  std::uint32_t fileChannels = 0;
  std::uint32_t bytesPerSample = 0;
  std::uint32_t blockAlign = 0;
  std::uint32_t bytesPerSecond = 0;
  std::vector<std::uint8_t> formatChunk;  // compressed data: for its codec
  std::int64_t factFrames = -1;           // compressed data: the "fact" chunk's count
  std::uint64_t dataStart = 0;
  std::uint64_t dataBytes = 0;
  std::uint64_t dataFrames = 0;  // PCM and float
};

bool ParseFmt(const std::vector<std::uint8_t>& chunk, WavLayout& out) {
  const std::uint8_t* fmt = chunk.data();
  const std::size_t size = chunk.size();
  if (size < 16) return false;
  std::uint16_t tag = Le16(fmt);
  const std::uint32_t channels = Le16(fmt + 2);
  const std::uint32_t rate = Le32(fmt + 4);
  const std::uint32_t blockAlign = Le16(fmt + 12);
  const std::uint32_t bits = Le16(fmt + 14);
  if (tag == kTagExtensible) {
    if (size < 40) return false;
    // The sub-format GUID starts with the plain format tag.
    tag = Le16(fmt + 24);
  }
  if (channels == 0 || channels > 32 || rate < kMinSourceRate || rate > kMaxSourceRate) return false;
  out.fileChannels = channels;
  out.rate = rate;
  out.blockAlign = blockAlign;
  out.bytesPerSecond = Le32(fmt + 8);
  if (tag == kTagMpegLayer3) {
    out.kind = SampleKind::kMpegLayer3;
    return true;
  }
  if (tag != kTagPcm && tag != kTagFloat) {
    // Compressed: the codec reads the chunk itself (a plain WAVEFORMATEX, its
    // size field and extra bytes). An extensible header is left to PCM and float.
    if (Le16(fmt) == kTagExtensible || blockAlign == 0) return false;
    out.kind = SampleKind::kCompressed;
    out.formatChunk = chunk;
    if (out.formatChunk.size() < 18) out.formatChunk.resize(18, 0);  // a cbSize of 0
    return true;
  }
  if (tag == kTagPcm) {
    switch (bits) {
      case 8: out.kind = SampleKind::kUnsigned8; break;
      case 16: out.kind = SampleKind::kSigned16; break;
      case 24: out.kind = SampleKind::kSigned24; break;
      case 32: out.kind = SampleKind::kSigned32; break;
      default: return false;
    }
  } else if (tag == kTagFloat) {
    if (bits == 32) {
      out.kind = SampleKind::kFloat32;
    } else if (bits == 64) {
      out.kind = SampleKind::kFloat64;
    } else {
      return false;
    }
  } else {
    return false;
  }
  out.bytesPerSample = bits / 8;
  return blockAlign == channels * out.bytesPerSample;
}

// Walks the chunks up to "data"; "fmt " must come first, as every writer puts it.
bool ParseLayout(ByteSource& src, WavLayout& out) {
  std::uint8_t riff[12];
  if (src.Read(riff, 12) != 12 || !LooksLikeWav(riff, 12)) return false;
  bool haveFmt = false;
  for (int i = 0; i < kMaxChunks; ++i) {
    std::uint8_t header[8];
    if (src.Read(header, 8) != 8) return false;
    const std::uint32_t size = Le32(header + 4);
    const std::uint64_t bodyStart = src.Tell();
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (size > kMaxFormatChunk) return false;
      std::vector<std::uint8_t> fmt(size);
      if (src.Read(fmt.data(), size) != size || !ParseFmt(fmt, out)) return false;
      haveFmt = true;
    } else if (std::memcmp(header, "fact", 4) == 0 && size >= 4) {
      std::uint8_t fact[4];
      if (src.Read(fact, 4) != 4) return false;
      out.factFrames = Le32(fact);
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFmt) return false;
      // A streaming writer leaves the size at ~0: the data runs to the end. A
      // size of 0 holds nothing; a truncated file plays what is there.
      std::uint64_t bytes = src.Size() - bodyStart;
      if (size != 0xFFFFFFFFu) bytes = std::min<std::uint64_t>(bytes, size);
      out.dataStart = bodyStart;
      out.dataBytes = bytes;
      if (out.bytesPerSample != 0) {
        out.dataFrames = bytes / (static_cast<std::uint64_t>(out.fileChannels) * out.bytesPerSample);
      }
      return true;
    }
    // Chunks are padded to an even size.
    const std::uint64_t next = bodyStart + size + (size & 1u);
    if (next > src.Size() || !src.Seek(next)) return false;
  }
  return false;
}

class WavDecoder final : public Decoder {
 public:
  WavDecoder(std::unique_ptr<ByteSource> src, const WavLayout& layout)
      : src_(std::move(src)), layout_(layout), block_(kReadBlockBytes) {}

  SourceFormat Format() const override { return {layout_.rate, std::min<std::uint32_t>(layout_.fileChannels, 2)}; }
  std::int64_t LengthFrames() const override { return static_cast<std::int64_t>(layout_.dataFrames); }

  std::size_t Read(float* out, std::size_t frames) override {
    const std::size_t frameBytes = static_cast<std::size_t>(layout_.fileChannels) * layout_.bytesPerSample;
    const std::size_t outChannels = std::min<std::uint32_t>(layout_.fileChannels, 2);
    std::size_t done = 0;
    while (done < frames && framesRead_ < layout_.dataFrames) {
      std::size_t want = std::min<std::size_t>(frames - done, block_.size() / frameBytes);
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, layout_.dataFrames - framesRead_));
      const std::size_t got = src_->Read(block_.data(), want * frameBytes) / frameBytes;
      for (std::size_t f = 0; f < got; ++f) {
        const std::uint8_t* frame = block_.data() + f * frameBytes;
        for (std::size_t c = 0; c < outChannels; ++c) {
          out[(done + f) * outChannels + c] = Sample(frame + c * layout_.bytesPerSample);
        }
      }
      done += got;
      framesRead_ += got;
      if (got < want) {
        framesRead_ = layout_.dataFrames;  // read error: the end
        break;
      }
    }
    return done;
  }

 private:
  float Sample(const std::uint8_t* p) const {
    switch (layout_.kind) {
      case SampleKind::kUnsigned8: return (static_cast<float>(p[0]) - 128.0f) * (1.0f / 128.0f);
      case SampleKind::kSigned16: return static_cast<float>(static_cast<std::int16_t>(Le16(p))) * (1.0f / 32768.0f);
      case SampleKind::kSigned24: {
        const std::int32_t s = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                                         (static_cast<std::uint32_t>(p[1]) << 16) |
                                                         (static_cast<std::uint32_t>(p[2]) << 24)) >>
                               8;
        return static_cast<float>(s) * (1.0f / 8388608.0f);
      }
      case SampleKind::kSigned32:
        return static_cast<float>(static_cast<std::int32_t>(Le32(p))) * (1.0f / 2147483648.0f);
      case SampleKind::kFloat32: {
        float f;
        std::memcpy(&f, p, 4);
        return Sanitize(f);
      }
      case SampleKind::kFloat64: {
        double d;
        std::memcpy(&d, p, 8);
        return Sanitize(static_cast<float>(d));
      }
      case SampleKind::kCompressed:
      case SampleKind::kMpegLayer3: break;  // decoded elsewhere
    }
    return 0.0f;
  }
  // NaN and infinities in a corrupt file would poison the whole mix.
  static float Sanitize(float f) { return (f == f && f <= 4.0f && f >= -4.0f) ? f : 0.0f; }

  std::unique_ptr<ByteSource> src_;
  WavLayout layout_;
  std::vector<std::uint8_t> block_;
  std::uint64_t framesRead_ = 0;
};

// Compressed data through the platform's codec, a block-aligned chunk at a
// time; the "fact" chunk, where there is one, gives the exact length (codecs
// pad the last block).
class CompressedWavDecoder final : public Decoder {
 public:
  CompressedWavDecoder(std::unique_ptr<ByteSource> src, const WavLayout& layout, std::unique_ptr<WavBlockCodec> codec)
      : src_(std::move(src)), layout_(layout), codec_(std::move(codec)), format_(codec_->Format()) {
    const std::size_t blocks = std::max<std::size_t>(1, kReadBlockBytes / layout_.blockAlign);
    block_.resize(blocks * layout_.blockAlign);
    if (layout_.factFrames >= 0) {
      length_ = layout_.factFrames;
    } else if (layout_.bytesPerSecond != 0) {
      length_ = static_cast<std::int64_t>(layout_.dataBytes * format_.rate / layout_.bytesPerSecond);
    }
  }

  SourceFormat Format() const override { return {format_.rate, std::min<std::uint32_t>(format_.channels, 2)}; }
  std::int64_t LengthFrames() const override { return length_; }

  std::size_t Read(float* out, std::size_t frames) override {
    const std::size_t inChannels = format_.channels;
    const std::size_t outChannels = std::min<std::size_t>(inChannels, 2);
    std::size_t done = 0;
    while (done < frames) {
      if (layout_.factFrames >= 0 && emitted_ >= layout_.factFrames) break;
      if (pcmPos_ == pcm_.size() && !Refill()) break;
      std::size_t take = std::min((pcm_.size() - pcmPos_) / inChannels, frames - done);
      if (layout_.factFrames >= 0) {
        take = static_cast<std::size_t>(std::min<std::int64_t>(take, layout_.factFrames - emitted_));
      }
      for (std::size_t f = 0; f < take; ++f) {
        for (std::size_t c = 0; c < outChannels; ++c) {
          out[(done + f) * outChannels + c] =
              static_cast<float>(pcm_[pcmPos_ + f * inChannels + c]) * (1.0f / 32768.0f);
        }
      }
      pcmPos_ += take * inChannels;
      done += take;
      emitted_ += static_cast<std::int64_t>(take);
    }
    return done;
  }

 private:
  bool Refill() {
    pcm_.clear();
    pcmPos_ = 0;
    while (pcm_.empty() && !finished_) {
      const std::uint64_t left = layout_.dataBytes - read_;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), left));
      const std::size_t got = want == 0 ? 0 : src_->Read(block_.data(), want);
      read_ += got;
      bool ok;
      if (got == 0) {
        finished_ = true;
        ok = codec_->Finish(pcm_);
      } else {
        ok = codec_->Decode(block_.data(), got, pcm_);
        if (got < want) read_ = layout_.dataBytes;  // read error: the end
      }
      if (!ok) {
        finished_ = true;
        pcm_.clear();
      }
      // A whole number of frames: a ragged tail is cut there.
      pcm_.resize(pcm_.size() - pcm_.size() % format_.channels);
    }
    return !pcm_.empty();
  }

  std::unique_ptr<ByteSource> src_;
  WavLayout layout_;
  std::unique_ptr<WavBlockCodec> codec_;
  SourceFormat format_;
  std::vector<std::uint8_t> block_;
  std::vector<std::int16_t> pcm_;
  std::size_t pcmPos_ = 0;
  std::uint64_t read_ = 0;
  std::int64_t emitted_ = 0;
  std::int64_t length_ = -1;
  bool finished_ = false;
};

}  // namespace

bool LooksLikeWav(const std::uint8_t* head, std::size_t size) {
  return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<ByteSource> source, const PlatformCodecs& codecs) {
  if (!source || !source->Seek(0)) return nullptr;
  WavLayout layout;
  if (!ParseLayout(*source, layout)) return nullptr;
  if (layout.kind == SampleKind::kMpegLayer3) {
    // The data chunk holds plain MP3 frames.
    return OpenMp3Decoder(ByteSubSource(std::move(source), layout.dataStart, layout.dataBytes), codecs.mp3);
  }
  if (!source->Seek(layout.dataStart)) return nullptr;
  if (layout.kind == SampleKind::kCompressed) {
    if (codecs.wav == nullptr) return nullptr;
    std::unique_ptr<WavBlockCodec> codec = codecs.wav(layout.formatChunk);
    if (!codec) return nullptr;
    const SourceFormat f = codec->Format();
    if (f.channels == 0 || f.channels > 32 || f.rate < kMinSourceRate || f.rate > kMaxSourceRate) return nullptr;
    return std::make_unique<CompressedWavDecoder>(std::move(source), layout, std::move(codec));
  }
  return std::make_unique<WavDecoder>(std::move(source), layout);
}

}  // namespace audio
