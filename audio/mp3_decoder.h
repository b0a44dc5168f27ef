#pragma once
// MP3 playback: the portable framing of mp3_frames.h feeding a platform codec
// (Mp3FrameDecoder), with the encoder's delay and padding trimmed when the
// stream's info frame gives them.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/byte_source.h"
#include "audio/decoder.h"
#include "audio/mp3_frames.h"

namespace audio {

// A codec that turns whole Layer III frames into 16-bit PCM. Used by the
// thread that owns its decoder.
class Mp3FrameDecoder {
 public:
  virtual ~Mp3FrameDecoder() = default;
  // Appends the interleaved samples (the stream's channel count) that the
  // frames yield; false when the codec fails.
  virtual bool Decode(const std::uint8_t* frames, std::size_t bytes, std::vector<std::int16_t>& pcm) = 0;
  // Appends what the codec still holds at the end of the stream.
  virtual bool Finish(std::vector<std::int16_t>& pcm) = 0;
  // Samples per channel the codec emits before the first sample of the first
  // frame (its own decoding delay).
  virtual int DecoderDelay() const = 0;
};

std::unique_ptr<Decoder> OpenMp3Decoder(std::unique_ptr<ByteSource> source, Mp3BackendFactory backend);

}  // namespace audio
