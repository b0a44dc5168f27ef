#pragma once
// A decoder turns a stream's encoded bytes into float samples, a little at a
// time. It belongs to one thread at a time (see stream.h for which).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/byte_source.h"
#include "audio/format.h"

namespace audio {

class Mp3FrameDecoder;

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Rate and channel count (1 or 2) of what Read delivers; fixed for the decoder's life.
  virtual SourceFormat Format() const = 0;
  // Frames the whole stream holds: exact where the container says so, otherwise
  // an estimate; -1 when not even an estimate is known.
  virtual std::int64_t LengthFrames() const = 0;
  // Writes up to `frames` interleaved frames; 0 means the end (or data that no
  // longer decodes: what decoded so far is what plays).
  virtual std::size_t Read(float* out, std::size_t frames) = 0;
};

// Makes the codec that plays MP3 frames on this platform; nullptr when none.
struct Mp3StreamInfo;
using Mp3BackendFactory = std::unique_ptr<Mp3FrameDecoder> (*)(const Mp3StreamInfo& info);

// Makes the codec of a WAV file's compressed data (ADPCM, G.711, GSM, ...)
// from its whole format chunk; nullptr when the platform has none.
class WavBlockCodec;
using WavCodecFactory = std::unique_ptr<WavBlockCodec> (*)(const std::vector<std::uint8_t>& formatChunk);

// The codecs the platform lends: none natively, the system's ACM on Windows.
struct PlatformCodecs {
  // One implicit step from an MP3 codec (or none), as most callers have.
  PlatformCodecs(Mp3BackendFactory mp3Codec = nullptr, WavCodecFactory wavCodec = nullptr)  // NOLINT
      : mp3(mp3Codec), wav(wavCodec) {}
  Mp3BackendFactory mp3;
  WavCodecFactory wav;
};

// Finds the format from the first bytes (never from the name) and opens the
// matching decoder; nullptr when the source is not a stream this library plays.
// `openSource` (null: OpenByteSource) gives the bytes of every format but Ogg,
// whose decoder reads the file itself.
std::unique_ptr<Decoder> OpenDecoder(const StreamOrigin& origin, const PlatformCodecs& codecs,
                                     ByteSourceOpener openSource = nullptr);

}  // namespace audio
