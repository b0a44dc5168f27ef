#pragma once
// MPEG audio Layer III framing: header fields, the start of the stream (after
// an ID3v2 tag, with the encoder's Xing/Info/VBRI frame read and skipped) and
// a reader that hands out whole frames, stepping over junk between them.
// Portable and free of any decoder, so it is fuzzed natively. One thread at a
// time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/byte_source.h"

namespace audio {

struct Mp3Header {
  int version = 0;            // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
  std::uint32_t bitrate = 0;  // bits per second
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t channelMode = 0;  // 3 = mono
  std::uint32_t frameBytes = 0;
  std::uint32_t samplesPerFrame = 0;
};

// Reads a Layer III header from 4 bytes; false for anything else (free-format,
// reserved values, other layers).
bool ParseMp3Header(const std::uint8_t* p, Mp3Header& out);
// Frames that can follow each other in one stream.
bool SameMp3Stream(const Mp3Header& a, const Mp3Header& b);

constexpr std::uint32_t kMaxMp3FrameBytes = 2048;

struct Mp3StreamInfo {
  Mp3Header first;
  std::uint64_t audioStart = 0;  // offset of the first audio frame
  std::uint64_t audioEnd = 0;    // end of the frames, before trailing tags
  std::int64_t frameCount = -1;  // from the encoder's info frame, -1 when absent
  int encoderDelay = -1;         // samples the encoder put before the audio (LAME tag)
  int encoderPadding = -1;       // samples it added at the end
  // Samples per channel of the whole stream as decoded (before any trimming):
  // exact with an info frame, estimated from the first frame's size otherwise.
  std::int64_t EstimatedSamples() const;
};

// Looks at the start of the source for a Layer III stream: an ID3v2 tag is
// skipped and the first frame must be followed by a matching one. False when
// no such stream starts within the first 64 KiB after the tag.
bool ScanMp3Start(ByteSource& src, Mp3StreamInfo& out);

class Mp3FrameReader {
 public:
  Mp3FrameReader(ByteSource& src, const Mp3StreamInfo& info);
  // Copies the next whole frame of the stream; false at the end.
  bool Next(std::vector<std::uint8_t>& frame);

 private:
  bool Fill(std::size_t need);
  bool Resync();

  ByteSource& src_;
  Mp3StreamInfo info_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bufferOffset_ = 0;  // source offset of buffer_[0]
  bool sourceDone_ = false;
};

}  // namespace audio
