#pragma once
// RIFF/WAVE: integer PCM of 8, 16, 24 and 32 bits and IEEE float of 32 and 64
// bits, plain or in the extensible header; channels past the first two are
// dropped, so a multi-channel file plays its front pair. One thread at a time.

#include <memory>

#include "audio/byte_source.h"
#include "audio/decoder.h"

namespace audio {

bool LooksLikeWav(const std::uint8_t* head, std::size_t size);
std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<ByteSource> source);

}  // namespace audio
