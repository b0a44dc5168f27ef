#include "audio/mp3_frames.h"

#include <algorithm>
#include <cstring>

namespace audio {
namespace {

constexpr std::size_t kSyncWindow = 65536;
constexpr std::size_t kReaderBuffer = 16384;
// Junk between frames larger than this ends the stream instead of a long scan.
constexpr std::size_t kMaxJunk = 65536;

const std::uint16_t kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const std::uint16_t kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const std::uint32_t kRatesV1[3] = {44100, 48000, 32000};

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The info frame sits where the side information would start.
std::size_t SideInfoBytes(const Mp3Header& h) {
  if (h.version == 10) return h.channels == 1 ? 17 : 32;
  return h.channels == 1 ? 9 : 17;
}

std::size_t Id3v2Size(const std::uint8_t* p, std::size_t size) {
  if (size < 10 || std::memcmp(p, "ID3", 3) != 0) return 0;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
  const std::size_t body = (static_cast<std::size_t>(p[6]) << 21) | (static_cast<std::size_t>(p[7]) << 14) |
                           (static_cast<std::size_t>(p[8]) << 7) | p[9];
  const bool footer = (p[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

// Reads the Xing/Info or VBRI frame that encoders put first; true when `frame` is one.
bool ParseInfoFrame(const std::uint8_t* frame, const Mp3Header& h, Mp3StreamInfo& info) {
  const std::size_t xing = 4 + SideInfoBytes(h);
  if (xing + 8 <= h.frameBytes &&
      (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
    const std::uint32_t flags = Be32(frame + xing + 4);
    std::size_t at = xing + 8;
    if (flags & 1u) {
      if (at + 4 > h.frameBytes) return true;
      info.frameCount = Be32(frame + at);
      at += 4;
    }
    if (flags & 2u) at += 4;
    if (flags & 4u) at += 100;
    if (flags & 8u) at += 4;
    // The LAME extension: encoder name, then delay and padding 21 bytes on.
    if (at + 24 <= h.frameBytes &&
        (std::memcmp(frame + at, "LAME", 4) == 0 || std::memcmp(frame + at, "Lavc", 4) == 0 ||
         std::memcmp(frame + at, "Lavf", 4) == 0)) {
      const std::uint8_t* d = frame + at + 21;
      info.encoderDelay = (d[0] << 4) | (d[1] >> 4);
      info.encoderPadding = ((d[1] & 0x0F) << 8) | d[2];
    }
    return true;
  }
  constexpr std::size_t kVbri = 36;
  if (kVbri + 18 <= h.frameBytes && std::memcmp(frame + kVbri, "VBRI", 4) == 0) {
    info.frameCount = Be32(frame + kVbri + 14);
    return true;
  }
  return false;
}

// Is there a stream of two matching frames at `p` (or one that ends the data)?
bool FrameChainAt(const std::uint8_t* p, std::size_t avail, bool dataEndsHere, Mp3Header& first) {
  if (avail < 4 || !ParseMp3Header(p, first)) return false;
  if (first.frameBytes + 4 <= avail) {
    Mp3Header second;
    return ParseMp3Header(p + first.frameBytes, second) && SameMp3Stream(first, second);
  }
  return dataEndsHere && first.frameBytes == avail;
}

}  // namespace

bool ParseMp3Header(const std::uint8_t* p, Mp3Header& out) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  if ((p[3] & 3) == 2) return false;  // reserved emphasis
  Mp3Header h;
  h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
  const int shift = h.version == 10 ? 0 : h.version == 20 ? 1 : 2;
  h.rate = kRatesV1[rateIndex] >> shift;
  h.bitrate = (h.version == 10 ? kBitratesV1[bitrateIndex] : kBitratesV2[bitrateIndex]) * 1000u;
  h.channelMode = p[3] >> 6;
  h.channels = h.channelMode == 3 ? 1 : 2;
  h.samplesPerFrame = h.version == 10 ? 1152 : 576;
  const std::uint32_t padding = (p[2] >> 1) & 1;
  h.frameBytes = (h.version == 10 ? 144 : 72) * h.bitrate / h.rate + padding;
  out = h;
  return true;
}

bool SameMp3Stream(const Mp3Header& a, const Mp3Header& b) {
  return a.version == b.version && a.rate == b.rate && a.channels == b.channels;
}

std::int64_t Mp3StreamInfo::EstimatedSamples() const {
  if (frameCount >= 0) return frameCount * first.samplesPerFrame;
  if (first.frameBytes == 0 || audioEnd <= audioStart) return 0;
  return static_cast<std::int64_t>((audioEnd - audioStart) / first.frameBytes) * first.samplesPerFrame;
}

bool ScanMp3Start(ByteSource& src, Mp3StreamInfo& out) {
  const std::uint64_t total = src.Size();
  std::uint8_t tagHead[10];
  std::uint64_t start = 0;
  // Several ID3v2 tags may follow each other.
  for (int i = 0; i < 4 && src.Seek(start) && src.Read(tagHead, 10) == 10; ++i) {
    const std::size_t tag = Id3v2Size(tagHead, 10);
    if (tag == 0) break;
    start += tag;
  }
  if (start >= total || !src.Seek(start)) return false;

  std::uint64_t end = total;
  // An ID3v1 tag and an APE tag footer trail some files.
  std::uint8_t tail[32];
  if (end >= start + 128 && src.Seek(end - 128) && src.Read(tail, 3) == 3 && std::memcmp(tail, "TAG", 3) == 0)
    end -= 128;
  if (end >= start + 32 && src.Seek(end - 32) && src.Read(tail, 32) == 32 && std::memcmp(tail, "APETAGEX", 8) == 0) {
    const std::uint32_t apeSize =
        tail[12] | (tail[13] << 8) | (tail[14] << 16) | (static_cast<std::uint32_t>(tail[15]) << 24);
    const bool hasHeader = (tail[23] & 0x80) != 0;
    const std::uint64_t whole = static_cast<std::uint64_t>(apeSize) + (hasHeader ? 32 : 0);
    if (whole <= end - start) end -= whole;
  }

  const std::size_t window =
      static_cast<std::size_t>(std::min<std::uint64_t>(end - start, kSyncWindow + 2 * kMaxMp3FrameBytes));
  std::vector<std::uint8_t> head(window);
  if (!src.Seek(start) || src.Read(head.data(), window) != window) return false;
  const bool windowIsAll = start + window == end;
  for (std::size_t i = 0; i + 4 <= window && i < kSyncWindow; ++i) {
    Mp3Header h;
    if (head[i] != 0xFF || !FrameChainAt(head.data() + i, window - i, windowIsAll, h)) continue;
    Mp3StreamInfo info;
    info.first = h;
    info.audioStart = start + i;
    info.audioEnd = end;
    if (i + h.frameBytes <= window && ParseInfoFrame(head.data() + i, h, info)) {
      info.audioStart += h.frameBytes;
      // The info frame's own header stands for the stream; its frame holds no audio.
      if (info.audioStart + 4 <= end && i + h.frameBytes + 4 <= window) {
        Mp3Header next;
        if (ParseMp3Header(head.data() + i + h.frameBytes, next) && SameMp3Stream(h, next)) info.first = next;
      }
    }
    out = info;
    return src.Seek(0);
  }
  return false;
}

Mp3FrameReader::Mp3FrameReader(ByteSource& src, const Mp3StreamInfo& info)
    : src_(src), info_(info), buffer_(kReaderBuffer), bufferOffset_(info.audioStart) {
  sourceDone_ = !src_.Seek(info_.audioStart);
}

// Makes at least `need` bytes available from begin_, unless the data ends first.
bool Mp3FrameReader::Fill(std::size_t need) {
  if (end_ - begin_ >= need) return true;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    bufferOffset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  while (!sourceDone_ && end_ < need) {
    const std::uint64_t limit = info_.audioEnd > bufferOffset_ + end_ ? info_.audioEnd - (bufferOffset_ + end_) : 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, limit));
    const std::size_t got = want == 0 ? 0 : src_.Read(buffer_.data() + end_, want);
    end_ += got;
    if (got == 0) sourceDone_ = true;
  }
  return end_ - begin_ >= need;
}

bool Mp3FrameReader::Resync() {
  for (std::size_t skipped = 0; skipped < kMaxJunk; ++skipped) {
    if (!Fill(4)) return false;
    Fill(kMaxMp3FrameBytes + 4);
    Mp3Header h;
    const std::size_t avail = end_ - begin_;
    if (buffer_[begin_] == 0xFF && FrameChainAt(buffer_.data() + begin_, avail, sourceDone_, h) &&
        SameMp3Stream(h, info_.first)) {
      return true;
    }
    ++begin_;
  }
  return false;
}

bool Mp3FrameReader::Next(std::vector<std::uint8_t>& frame) {
  Mp3Header h;
  if (!Fill(4)) return false;
  if (!ParseMp3Header(buffer_.data() + begin_, h) || !SameMp3Stream(h, info_.first)) {
    if (!Resync()) return false;
    ParseMp3Header(buffer_.data() + begin_, h);
  }
  if (!Fill(h.frameBytes)) return false;  // a cut-off last frame is dropped
  frame.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
               buffer_.begin() + static_cast<std::ptrdiff_t>(begin_ + h.frameBytes));
  begin_ += h.frameBytes;
  return true;
}

}  // namespace audio
