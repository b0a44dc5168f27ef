// The Vorbis path: content sniffing, stb_vorbis opening, the length from the
// last page, and decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audio::StreamOrigin origin;
  origin.memory = data;
  origin.length = size;
  auto decoder = audio::OpenDecoder(origin, nullptr);
  if (!decoder) return 0;
  std::vector<float> out(2 * 4096);
  // Bounded like a run: corrupt pages may decode to a great many frames.
  for (int i = 0; i < 256 && decoder->Read(out.data(), 4096) > 0; ++i) {
  }
  return 0;
}
