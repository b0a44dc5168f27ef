// WAV parsing and the whole decode path behind it (to stereo, resampling to
// a device rate the input picks, the ring and the mix), for compressed data
// through a stand-in codec that checks what it is handed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/byte_source.h"
#include "audio/stream.h"
#include "audio/wav_decoder.h"

namespace {

class CheckingCodec final : public audio::WavBlockCodec {
 public:
  CheckingCodec(std::uint32_t rate, std::uint32_t channels) : rate_(rate), channels_(channels) {}
  audio::SourceFormat Format() const override { return {rate_, channels_}; }
  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    if (bytes == 0 || data == nullptr) std::abort();
    // Two samples a byte, of whatever channel count the format claims.
    for (std::size_t i = 0; i < bytes && pcm.size() < (1u << 20); ++i) pcm.insert(pcm.end(), 2, data[i]);
    return true;
  }
  bool Finish(std::vector<std::int16_t>&) override { return true; }

 private:
  std::uint32_t rate_, channels_;
};

std::unique_ptr<audio::WavBlockCodec> MakeCodec(const std::vector<std::uint8_t>& fmt) {
  if (fmt.size() < 18) std::abort();  // a WAVEFORMATEX at least
  const std::uint32_t channels = fmt[2] | (fmt[3] << 8);
  const std::uint32_t rate = fmt[4] | (fmt[5] << 8) | (fmt[6] << 16) | (static_cast<std::uint32_t>(fmt[7]) << 24);
  return std::make_unique<CheckingCodec>(rate, channels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint32_t kDeviceRates[] = {44100, 48000, 8000, 96000};
  const std::uint32_t deviceRate = kDeviceRates[size % 4];
  auto decoder = audio::OpenWavDecoder(audio::MemoryByteSource(data, size), audio::PlatformCodecs(nullptr, MakeCodec));
  if (!decoder) return 0;
  audio::Stream stream(std::move(decoder), deviceRate);
  std::vector<float> mix(2 * 1024);
  // Bounded: a header may promise more frames than a run should spend on.
  for (int block = 0; block < 400 && !stream.Drained(); ++block) {
    stream.Fill();
    stream.Mix(mix.data(), 1024, block * 1024);
  }
  return 0;
}
