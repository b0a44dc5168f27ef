#include <cstring>

#include "audio/byte_source.h"
#include "audio/decoder.h"
#include "audio/mp3_decoder.h"
#include "audio/vorbis_decoder.h"
#include "audio/wav_decoder.h"

namespace audio {

std::unique_ptr<Decoder> OpenDecoder(const StreamOrigin& origin, const PlatformCodecs& codecs,
                                     ByteSourceOpener openSource) {
  std::unique_ptr<ByteSource> source = openSource ? openSource(origin) : OpenByteSource(origin);
  if (!source) return nullptr;
  std::uint8_t head[4096];
  const std::size_t got = source->Read(head, sizeof head);
  if (got == 0) return nullptr;
  if (LooksLikeWav(head, got)) return OpenWavDecoder(std::move(source), codecs);
  if (LooksLikeOgg(head, got)) {
    source.reset();
    StreamOrigin section = origin;
    return OpenVorbisDecoder(section);
  }
  // MP3 has no magic number: anything else is tried as a frame stream.
  return OpenMp3Decoder(std::move(source), codecs.mp3);
}

}  // namespace audio
