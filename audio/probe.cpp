#include "audio/probe.h"

#include <memory>

#include "audio/byte_source.h"

namespace audio {
namespace {

// A first block: enough to pass every header and decode real samples.
constexpr std::size_t kProbeFrames = 1024;

}  // namespace

ProbeResult ProbeSoundFile(const char* path, Mp3BackendFactory mp3Backend) {
  if (path == nullptr || *path == '\0') return ProbeResult::CannotRead;
  StreamOrigin origin;
  origin.path = path;
  try {
    {
      // The factory says only "not a stream it plays"; the file itself tells
      // an unreadable or empty file from one of another kind.
      const std::unique_ptr<ByteSource> source = OpenByteSource(origin);
      if (!source) return ProbeResult::CannotRead;
      if (source->Size() == 0) return ProbeResult::Empty;
    }
    const std::unique_ptr<Decoder> decoder = OpenDecoder(origin, mp3Backend);
    if (!decoder) return ProbeResult::NotSound;
    float block[kProbeFrames * kMixChannels];
    return decoder->Read(block, kProbeFrames) > 0 ? ProbeResult::Plays : ProbeResult::Damaged;
  } catch (...) {
    // Out of memory for a decoder's buffers: the stream would not open either.
    return ProbeResult::NotSound;
  }
}

}  // namespace audio
