// Whatever the server leaves in the area, Deliver() reads and writes only
// what the client queued: it either copies every value to its own
// destination with the queued size, or writes no destination at all.
// Input: a count and (kind, size) pairs of requests to queue, then the bytes
// the "server" leaves at the start of the area.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "simlink/request_queue.h"

using namespace simlink;

namespace {

constexpr std::size_t kMaxFuzzRequests = 16;
constexpr std::size_t kMaxFuzzSize = 64;
constexpr std::uint8_t kUntouched = 0xEE;

struct Queued {
  bool read = false;
  bool hasDestination = false;
  std::uint32_t size = 0;
  std::uint32_t dataAt = 0;
};

std::array<std::byte, kAreaSize> area;
RequestQueue queue;
std::array<std::array<std::uint8_t, kMaxFuzzSize + 8>, kMaxFuzzRequests> destinations;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::memset(area.data(), 0, area.size());
  for (auto& destination : destinations) destination.fill(kUntouched);
  queue.Attach(area.data());

  std::size_t pos = 0;
  const std::size_t count = pos < size ? data[pos++] % (kMaxFuzzRequests + 1) : 0;
  std::array<Queued, kMaxFuzzRequests> queued{};
  static const std::array<std::uint8_t, kMaxFuzzSize> source{};
  std::size_t n = 0;
  for (; n < count && pos + 2 <= size; ++n, pos += 2) {
    Queued& q = queued[n];
    q.read = (data[pos] & 1) != 0;
    q.hasDestination = (data[pos] & 2) == 0;
    q.size = data[pos + 1] % (kMaxFuzzSize + 1);
    q.dataAt = queue.Used() + (q.read ? kReadHeaderSize : kWriteHeaderSize);
    const SimLinkCode code =
        q.read ? queue.Read(static_cast<std::uint32_t>(n), q.size, q.hasDestination ? destinations[n].data() : nullptr)
               : queue.Write(static_cast<std::uint32_t>(n), q.size, source.data());
    if (code != SimLinkCode::kOk) std::abort();
  }
  queue.Seal();
  const std::size_t answer = std::min(size - pos, static_cast<std::size_t>(kAreaSize));
  if (answer != 0) std::memcpy(area.data(), data + pos, answer);

  const SimLinkCode code = queue.Deliver();
  if (code != SimLinkCode::kOk && code != SimLinkCode::kBadData) std::abort();
  for (std::size_t i = 0; i < n; ++i) {
    const Queued& q = queued[i];
    const auto& destination = destinations[i];
    const bool copied = code == SimLinkCode::kOk && q.read && q.hasDestination;
    for (std::size_t b = 0; b < destination.size(); ++b) {
      const std::uint8_t expected = copied && b < q.size ? static_cast<std::uint8_t>(area[q.dataAt + b]) : kUntouched;
      if (destination[b] != expected) std::abort();
    }
  }
  return 0;
}
