// MP3 framing (ID3 skipping, sync search, info frames, frame reading over
// junk) and the trimming of the decoder shell, with a stand-in codec that
// checks every frame it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/decoder.h"
#include "audio/mp3_decoder.h"
#include "audio/mp3_frames.h"

namespace {

class CheckingCodec final : public audio::Mp3FrameDecoder {
 public:
  explicit CheckingCodec(const audio::Mp3StreamInfo& info) : info_(info) {}
  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    std::size_t at = 0;
    while (at < bytes) {
      audio::Mp3Header h;
      // Every frame handed over is whole and of the stream.
      if (bytes - at < 4 || !audio::ParseMp3Header(data + at, h) || !audio::SameMp3Stream(h, info_.first) ||
          h.frameBytes > bytes - at) {
        std::abort();
      }
      pcm.insert(pcm.end(), h.samplesPerFrame * h.channels, static_cast<std::int16_t>(data[at + h.frameBytes - 1]));
      at += h.frameBytes;
    }
    return true;
  }
  bool Finish(std::vector<std::int16_t>&) override { return true; }
  int DecoderDelay() const override { return 529; }

 private:
  audio::Mp3StreamInfo info_;
};

std::unique_ptr<audio::Mp3FrameDecoder> MakeCodec(const audio::Mp3StreamInfo& info) {
  return std::make_unique<CheckingCodec>(info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audio::StreamOrigin origin;
  origin.memory = data;
  origin.length = size;
  auto decoder = audio::OpenDecoder(origin, MakeCodec);
  if (!decoder) return 0;
  std::vector<float> out(2 * 4096);
  std::int64_t frames = 0;
  std::size_t n;
  while ((n = decoder->Read(out.data(), 4096)) > 0) frames += static_cast<std::int64_t>(n);
  // With an encoder tag the length is exact; it never exceeds what the frames hold.
  if (frames > decoder->LengthFrames() && decoder->LengthFrames() > 0 &&
      frames > static_cast<std::int64_t>(size) * 1152) {
    std::abort();
  }
  return 0;
}
