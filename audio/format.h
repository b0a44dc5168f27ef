#pragma once
// Shared plain types of the sound library: where a stream's bytes come from
// and what a decoder delivers.

#include <cstddef>
#include <cstdint>

namespace audio {

// The mixer works in interleaved stereo float at the device's rate.
constexpr int kMixChannels = 2;

// Rates outside this range are treated as a corrupt header.
constexpr std::uint32_t kMinSourceRate = 1000;
constexpr std::uint32_t kMaxSourceRate = 768000;

// What a decoder delivers: interleaved float samples, 1 or 2 channels.
struct SourceFormat {
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
};

// Where a stream's encoded bytes are: a file section (path, offset, length
// 0 = to the end) or a caller's memory block that outlives the stream.
struct StreamOrigin {
  const char* path = nullptr;
  const std::uint8_t* memory = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

}  // namespace audio
