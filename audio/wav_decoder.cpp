#include "audio/wav_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio {
namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// A chunk header is read per step, so a file of many tiny chunks ends the walk here.
constexpr int kMaxChunks = 4096;
constexpr std::size_t kReadBlockBytes = 16384;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

enum class SampleKind { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32, kFloat64 };

struct WavLayout {
  SampleKind kind = SampleKind::kSigned16;
  std::uint32_t rate = 0;
  std::uint32_t fileChannels = 0;
  std::uint32_t bytesPerSample = 0;
  std::uint64_t dataStart = 0;
  std::uint64_t dataFrames = 0;
};

bool ParseFmt(const std::uint8_t* fmt, std::uint32_t size, WavLayout& out) {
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
  if (blockAlign != channels * out.bytesPerSample) return false;
  out.fileChannels = channels;
  out.rate = rate;
  return true;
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
      std::uint8_t fmt[40] = {};
      const std::uint32_t want = std::min<std::uint32_t>(size, sizeof fmt);
      if (src.Read(fmt, want) != want || !ParseFmt(fmt, want, out)) return false;
      haveFmt = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFmt) return false;
      const std::uint64_t frameBytes = static_cast<std::uint64_t>(out.fileChannels) * out.bytesPerSample;
      // Streaming writers leave the size at 0 or ~0; a truncated file plays what is there.
      std::uint64_t bytes = src.Size() - bodyStart;
      if (size != 0 && size != 0xFFFFFFFFu) bytes = std::min<std::uint64_t>(bytes, size);
      out.dataStart = bodyStart;
      out.dataFrames = bytes / frameBytes;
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
        const std::int32_t s =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                      (static_cast<std::uint32_t>(p[2]) << 24)) >> 8;
        return static_cast<float>(s) * (1.0f / 8388608.0f);
      }
      case SampleKind::kSigned32: return static_cast<float>(static_cast<std::int32_t>(Le32(p))) * (1.0f / 2147483648.0f);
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

}  // namespace

bool LooksLikeWav(const std::uint8_t* head, std::size_t size) {
  return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<ByteSource> source) {
  if (!source || !source->Seek(0)) return nullptr;
  WavLayout layout;
  if (!ParseLayout(*source, layout)) return nullptr;
  if (!source->Seek(layout.dataStart)) return nullptr;
  return std::make_unique<WavDecoder>(std::move(source), layout);
}

}  // namespace audio
