#pragma once
// The codecs of Windows (and of Wine) for WAV files that hold compressed data
// (IMA and Microsoft ADPCM, mu-law, A-law, GSM 6.10, ...), through the Audio
// Compression Manager. Used by the decode side of one stream at a time.

#include <memory>
#include <vector>

#include "audio/wav_decoder.h"

namespace audio::win {

// nullptr when the system has no codec for the format chunk.
std::unique_ptr<WavBlockCodec> MakeAcmWavCodec(const std::vector<std::uint8_t>& formatChunk);

}  // namespace audio::win
