#pragma once
// Ogg Vorbis through stb_vorbis, reading the file (or memory block) as it
// plays. One thread at a time.

#include <memory>

#include "audio/decoder.h"

namespace audio {

bool LooksLikeOgg(const std::uint8_t* head, std::size_t size);
std::unique_ptr<Decoder> OpenVorbisDecoder(const StreamOrigin& origin);

}  // namespace audio
