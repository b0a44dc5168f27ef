#pragma once
// RIFF/WAVE: integer PCM of 8, 16, 24 and 32 bits and IEEE float of 32 and 64
// bits, plain or in the extensible header; channels past the first two are
// dropped, so a multi-channel file plays its front pair. Compressed data
// (ADPCM, G.711, GSM, ...) plays through a platform codec (WavBlockCodec), and
// MPEG Layer 3 in a RIFF wrapper through the MP3 decoder. A data chunk of size
// 0 holds no samples. One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/byte_source.h"
#include "audio/decoder.h"

namespace audio {

// Turns whole blocks of a WAV file's compressed data into 16-bit PCM. Used by
// the thread that owns its decoder.
class WavBlockCodec {
 public:
  virtual ~WavBlockCodec() = default;
  // What Decode delivers: interleaved 16-bit samples at this rate and count of
  // channels (any count; the decoder keeps the first two).
  virtual SourceFormat Format() const = 0;
  // Appends the samples of `bytes` of data; partial blocks are held for the
  // next call. False when the codec fails.
  virtual bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) = 0;
  // Appends what the codec still holds at the end of the data.
  virtual bool Finish(std::vector<std::int16_t>& pcm) = 0;
};

bool LooksLikeWav(const std::uint8_t* head, std::size_t size);
std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<ByteSource> source, const PlatformCodecs& codecs = {});

}  // namespace audio
