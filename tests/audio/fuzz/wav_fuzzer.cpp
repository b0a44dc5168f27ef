// WAV parsing and the whole decode path behind it (to stereo, resampling to
// a device rate the input picks, the ring and the mix).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/byte_source.h"
#include "audio/stream.h"
#include "audio/wav_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint32_t kDeviceRates[] = {44100, 48000, 8000, 96000};
  const std::uint32_t deviceRate = kDeviceRates[size % 4];
  auto decoder = audio::OpenWavDecoder(audio::MemoryByteSource(data, size));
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
