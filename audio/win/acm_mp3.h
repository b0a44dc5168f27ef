#pragma once
// The MP3 codec of Windows (and of Wine) through the Audio Compression Manager.
// Used by the decode side of one stream at a time.

#include <memory>

#include "audio/mp3_decoder.h"

namespace audio::win {

// nullptr when the system has no codec for the stream's layout.
std::unique_ptr<Mp3FrameDecoder> MakeAcmMp3Decoder(const Mp3StreamInfo& info);

}  // namespace audio::win
