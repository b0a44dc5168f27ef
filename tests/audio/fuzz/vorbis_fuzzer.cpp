// The Vorbis path: content sniffing, stb_vorbis opening, the length from the
// last page, and decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audio::SourceSpec spec;
  spec.memory = data;
  spec.length = size;
  auto decoder = audio::OpenDecoder(spec, nullptr);
  if (!decoder) return 0;
  std::vector<float> out(2 * 4096);
  // Bounded like a run: corrupt pages may decode to a great many frames.
  for (int i = 0; i < 256 && decoder->Read(out.data(), 4096) > 0; ++i) {
  }
  return 0;
}
