#include "audio/vorbis_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audio/byte_source.h"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_INTEGER_CONVERSION
#include <stb_vorbis.h>

namespace audio {
namespace {

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using VorbisHandle = std::unique_ptr<stb_vorbis, VorbisCloser>;

class VorbisDecoder final : public Decoder {
 public:
  VorbisDecoder(StdioFile file, VorbisHandle v, SourceFormat format, std::int64_t length)
      : file_(std::move(file)), vorbis_(std::move(v)), format_(format), length_(length) {}
  ~VorbisDecoder() override { vorbis_.reset(); }  // before the file it reads

  SourceFormat Format() const override { return format_; }
  std::int64_t LengthFrames() const override { return length_; }

  std::size_t Read(float* out, std::size_t frames) override {
    if (ended_) return 0;
    const int channels = static_cast<int>(format_.channels);
    const std::size_t maxFrames = static_cast<std::size_t>(INT_MAX / channels);
    const int want = static_cast<int>(std::min(frames, maxFrames) * channels);
    const int got = stb_vorbis_get_samples_float_interleaved(vorbis_.get(), channels, out, want);
    if (got <= 0) {
      ended_ = true;
      return 0;
    }
    return static_cast<std::size_t>(got);
  }

 private:
  StdioFile file_;
  VorbisHandle vorbis_;
  SourceFormat format_;
  std::int64_t length_;
  bool ended_ = false;
};

}  // namespace

bool LooksLikeOgg(const std::uint8_t* head, std::size_t size) {
  return size >= 4 && std::memcmp(head, "OggS", 4) == 0;
}

std::unique_ptr<Decoder> OpenVorbisDecoder(const SourceSpec& spec) {
  int error = 0;
  StdioFile file;
  VorbisHandle v;
  if (spec.memory != nullptr) {
    if (spec.length > INT_MAX) return nullptr;
    v.reset(stb_vorbis_open_memory(spec.memory + spec.offset, static_cast<int>(spec.length), &error, nullptr));
  } else {
    file = StdioFile::Open(spec.path);
    const std::int64_t size = file.SizeOnDisk();
    if (size < 0 || spec.offset > static_cast<std::uint64_t>(size)) return nullptr;
    std::uint64_t length = static_cast<std::uint64_t>(size) - spec.offset;
    if (spec.length != 0 && spec.length < length) length = spec.length;
    if (length > UINT_MAX || !file.Seek(spec.offset)) return nullptr;
    v.reset(stb_vorbis_open_file_section(file.get(), 0, &error, nullptr, static_cast<unsigned>(length)));
  }
  if (!v) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels < 1 || info.sample_rate < kMinSourceRate || info.sample_rate > kMaxSourceRate) return nullptr;
  const SourceFormat format{info.sample_rate, info.channels >= 2 ? 2u : 1u};
  // Read from the last page's granule position: a seek near the end, not a scan.
  const unsigned samples = stb_vorbis_stream_length_in_samples(v.get());
  const std::int64_t length = samples == 0 ? -1 : static_cast<std::int64_t>(samples);  // 0: not found
  if (stb_vorbis_seek_start(v.get()) == 0) return nullptr;
  return std::make_unique<VorbisDecoder>(std::move(file), std::move(v), format, length);
}

}  // namespace audio
