#include "audio/vorbis_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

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

// stb_vorbis allocates everything (its state, the comments, the codebooks, the
// scratch of each packet) from this arena: the memory of a stream is fixed up
// front, and the early returns of its setup on a corrupt file cannot leak. The
// first arena holds the comment header's share besides kFirstArenaBytes; a file
// whose setup needs more gets a larger arena, up to kMaxArenaBytes.
constexpr int kFirstArenaBytes = 256 * 1024;
constexpr int kMaxArenaBytes = 8 * 1024 * 1024;

struct Arena {
  std::unique_ptr<char[]> bytes;
  int size = 0;
};

class VorbisDecoder final : public Decoder {
 public:
  VorbisDecoder(StdioFile file, Arena arena, VorbisHandle v, SourceFormat format, std::int64_t length)
      : file_(std::move(file)), arena_(std::move(arena)), vorbis_(std::move(v)), format_(format), length_(length) {}
  ~VorbisDecoder() override { vorbis_.reset(); }  // before the file it reads and the arena it lives in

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
  Arena arena_;
  VorbisHandle vorbis_;
  SourceFormat format_;
  std::int64_t length_;
  bool ended_ = false;
};

// stb_vorbis trusts the lengths in the comment header: a negative or huge
// one makes it write outside its buffers. The header pages are therefore read
// here first and the file refused unless every length fits the packet.
constexpr std::size_t kMaxCommentPacketBytes = 1 << 20;
constexpr std::size_t kMaxHeaderBytes = kMaxArenaBytes;
constexpr int kMaxHeaderPages = 512;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct HeaderPages {
  std::vector<std::uint8_t> bytes;    // every page up to the one the setup header ends on
  std::vector<std::uint8_t> comment;  // the comment header
};

// The comment header is the packet that starts the second page, as stb_vorbis
// reads it: segments joined across pages until one shorter than 255 bytes; the
// setup header follows it. A page it would not join to the comment (another
// structure version, a later page not flagged as carrying the packet on, a
// page without segments, where it would reuse the last page's lacing) ends
// its packet early, and it then reads the rest of the header as lengths of
// all ones: such a file is refused.
bool ReadHeaderPages(ByteSource& src, HeaderPages& out) {
  constexpr std::uint8_t kContinuedPacket = 1;
  std::uint8_t header[27];
  std::uint8_t lacing[255];
  std::vector<std::uint8_t> body;
  bool commentEnded = false;
  for (int page = 0; page < kMaxHeaderPages; ++page) {
    if (src.Read(header, 27) != 27 || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return false;
    const std::size_t segments = header[26];
    if (page > 0 && segments == 0) return false;
    if (page > 1 && !commentEnded && (header[5] & kContinuedPacket) == 0) return false;
    if (src.Read(lacing, segments) != segments) return false;
    std::size_t bodyBytes = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyBytes += lacing[i];
    body.resize(bodyBytes);
    if (src.Read(body.data(), bodyBytes) != bodyBytes) return false;
    if (out.bytes.size() + 27 + segments + bodyBytes > kMaxHeaderBytes) return false;
    out.bytes.insert(out.bytes.end(), header, header + 27);
    out.bytes.insert(out.bytes.end(), lacing, lacing + segments);
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
    if (page == 0) continue;  // the identification header
    std::size_t at = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      if (commentEnded) {
        if (lacing[i] < 255) return true;  // the setup header ends here
        continue;
      }
      out.comment.insert(out.comment.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                         body.begin() + static_cast<std::ptrdiff_t>(at + lacing[i]));
      at += lacing[i];
      if (lacing[i] < 255) commentEnded = true;
      else if (out.comment.size() > kMaxCommentPacketBytes) return false;
    }
  }
  return false;
}

// What stb_vorbis takes from its arena for the comment header: the vendor
// text, a pointer per comment and a block per comment text, each rounded up
// to 8 bytes as its allocator does. Its setup runs out of an arena smaller than
// that while it builds the pointer list, and its clean-up then reads through the
// list it never got; the arena is therefore sized from the header up front.
// 0 when the header is unsound.
std::size_t CommentArenaBytes(const std::vector<std::uint8_t>& packet) {
  const std::size_t size = packet.size();
  if (size < 7 || std::memcmp(packet.data(), "\x03vorbis", 7) != 0) return 0;
  auto rounded = [](std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; };
  std::size_t at = 7;
  auto field = [&](std::uint32_t& value) {
    if (size - at < 4) return false;
    value = Le32(packet.data() + at);
    at += 4;
    return true;
  };
  std::uint32_t vendor = 0;
  if (!field(vendor) || vendor > size - at) return 0;
  at += vendor;
  std::size_t need = rounded(vendor + std::size_t{1});
  std::uint32_t count = 0;
  if (!field(count) || count > (size - at) / 4) return 0;
  need += rounded(sizeof(char*) * static_cast<std::size_t>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!field(length) || length > size - at) return 0;
    at += length;
    need += rounded(length + std::size_t{1});
  }
  if (at >= size || (packet[at] & 1) == 0) return 0;  // the framing bit
  return need;
}

// The scratch stb_vorbis takes from the top of its arena for a packet, at
// most: the residue's partition classes (a pointer per channel and one per
// partition; a residue of type 2 may have as many partitions as the long
// block has samples, twice what its own estimate allows for) or the inverse
// transform's half block of floats. Where its estimate falls short, a packet
// takes its class array from a null pointer.
std::size_t PacketScratchBytes(const stb_vorbis_info& info) {
  const std::size_t longBlock = 2 * static_cast<std::size_t>(info.max_frame_size);
  const std::size_t classes = static_cast<std::size_t>(info.channels) * sizeof(void*) * (1 + longBlock);
  const std::size_t transform = longBlock / 2 * sizeof(float);
  return std::max(classes, transform) + 8;  // its allocator rounds up to 8
}

}  // namespace

bool LooksLikeOgg(const std::uint8_t* head, std::size_t size) { return size >= 4 && std::memcmp(head, "OggS", 4) == 0; }

std::unique_ptr<Decoder> OpenVorbisDecoder(const StreamOrigin& origin) {
  StdioFile file;
  std::uint64_t length = origin.length;
  if (origin.memory != nullptr) {
    if (origin.length > INT_MAX) return nullptr;
  } else {
    file = StdioFile::Open(origin.path);
    const std::int64_t size = file.SizeOnDisk();
    if (size < 0 || origin.offset > static_cast<std::uint64_t>(size)) return nullptr;
    const std::uint64_t rest = static_cast<std::uint64_t>(size) - origin.offset;
    if (length == 0 || length > rest) length = rest;
    if (length > UINT_MAX) return nullptr;
  }
  HeaderPages headers;
  {
    std::unique_ptr<ByteSource> src = OpenByteSource(origin);
    if (!src || !ReadHeaderPages(*src, headers)) return nullptr;
  }
  const std::size_t commentBytes = CommentArenaBytes(headers.comment);
  // The 1 MiB cap on the packet keeps this well inside the largest arena.
  if (commentBytes == 0 || commentBytes > static_cast<std::size_t>(kMaxArenaBytes - kFirstArenaBytes)) return nullptr;
  // The headers alone first, which decodes no packet (opening the stream
  // decodes its first): what the setup keeps, and so the arena that leaves
  // every packet its scratch above it.
  Arena arena;
  for (int bytes = kFirstArenaBytes + static_cast<int>(commentBytes);;) {
    arena.bytes = std::make_unique<char[]>(static_cast<std::size_t>(bytes));
    arena.size = bytes;
    stb_vorbis_alloc alloc{arena.bytes.get(), bytes};
    int used = 0;
    int error = 0;
    VorbisHandle headersOnly(
        stb_vorbis_open_pushdata(headers.bytes.data(), static_cast<int>(headers.bytes.size()), &used, &error, &alloc));
    if (headersOnly) {
      const stb_vorbis_info setup = stb_vorbis_get_info(headersOnly.get());
      const std::size_t need = static_cast<std::size_t>(setup.setup_memory_required) + PacketScratchBytes(setup);
      headersOnly.reset();  // before the arena it lives in
      if (need > static_cast<std::size_t>(kMaxArenaBytes)) return nullptr;
      if (need > static_cast<std::size_t>(bytes)) {
        arena.bytes = std::make_unique<char[]>(need);
        arena.size = static_cast<int>(need);
      }
      break;
    }
    if (error != VORBIS_outofmem || bytes == kMaxArenaBytes) return nullptr;
    bytes = std::min(2 * bytes, kMaxArenaBytes);
  }
  headers = {};
  stb_vorbis_alloc alloc{arena.bytes.get(), arena.size};
  int error = 0;
  VorbisHandle v;
  if (origin.memory != nullptr) {
    v.reset(stb_vorbis_open_memory(origin.memory + origin.offset, static_cast<int>(length), &error, &alloc));
  } else {
    if (!file.Seek(origin.offset)) return nullptr;
    v.reset(stb_vorbis_open_file_section(file.get(), 0, &error, &alloc, static_cast<unsigned>(length)));
  }
  if (!v) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels < 1 || info.sample_rate < kMinSourceRate || info.sample_rate > kMaxSourceRate) return nullptr;
  const SourceFormat format{info.sample_rate, info.channels >= 2 ? 2u : 1u};
  // Read from the last page's granule position: a seek near the end, not a scan.
  const unsigned samples = stb_vorbis_stream_length_in_samples(v.get());
  const std::int64_t frames = samples == 0 ? -1 : static_cast<std::int64_t>(samples);  // 0: not found
  if (stb_vorbis_seek_start(v.get()) == 0) return nullptr;
  return std::make_unique<VorbisDecoder>(std::move(file), std::move(arena), std::move(v), format, frames);
}

}  // namespace audio
