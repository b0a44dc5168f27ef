// Peak heap of one stream, natively: the engine on the silent device plays
// the file for a while and the heap in use is sampled throughout. Run it on
// a short and a long file of the same kind: the peaks should match.
//
//   audio_memory_bench FILE SECONDS

#include <sanitizer/allocator_interface.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/engine.h"
#include "audio/null_output.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: audio_memory_bench FILE SECONDS\n");
    return 2;
  }
  audio::Engine engine(nullptr);
  if (!engine.Init(std::make_unique<audio::NullOutput>(48000))) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  std::size_t peak = before;
  audio::StreamOrigin origin;
  origin.path = argv[1];
  const auto t0 = std::chrono::steady_clock::now();
  const std::uint32_t h = engine.CreateStream(origin);
  const double createMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (h == 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  engine.Play(h, true);
  const auto until = t0 + std::chrono::duration<double>(std::atof(argv[2]));
  while (std::chrono::steady_clock::now() < until) {
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    peak = now > peak ? now : peak;
    engine.Position(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("memory_peak_kib=%.1f create_ms=%.2f length_frames=%lld position=%lld\n", (peak - before) / 1024.0,
              createMs, static_cast<long long>(engine.Length(h)), static_cast<long long>(engine.Position(h)));
  return 0;
}
