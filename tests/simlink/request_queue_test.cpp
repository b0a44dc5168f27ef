// The request records as they lie in the shared area, the space rules, and
// what Deliver() trusts of the area after the server has written to it.

#include "simlink/request_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace simlink {
namespace {

std::vector<std::uint8_t> Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::uint32_t Low32(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

class RequestQueueTest : public ::testing::Test {
 protected:
  RequestQueueTest() {
    std::memset(area.data(), 0xCC, area.size());
    queue->Attach(area.data());
  }

  std::vector<std::uint8_t> Bytes(std::size_t from, std::size_t count) const {
    const auto* start = reinterpret_cast<const std::uint8_t*>(area.data()) + from;
    return {start, start + count};
  }
  void Put(std::size_t at, std::uint32_t value) { StoreU32(area.data() + at, value); }

  std::array<std::byte, kAreaSize> area{};
  std::unique_ptr<RequestQueue> queue = std::make_unique<RequestQueue>();
};

TEST_F(RequestQueueTest, RecordsLieBackToBackInLittleEndianAndEndWithZeroMarker) {
  std::uint32_t version = 0;
  const std::uint16_t clientVersion = 1004;
  ASSERT_EQ(queue->Read(0x3304, 4, &version), SimLinkCode::kOk);
  ASSERT_EQ(queue->Write(0x330A, 2, &clientVersion), SimLinkCode::kOk);
  ASSERT_EQ(queue->Read(0x12345678, 0, nullptr), SimLinkCode::kOk);
  queue->Seal();

  std::vector<std::uint8_t> expected;
  auto add = [&](const std::vector<std::uint8_t>& bytes) {
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  add(Le32(1)), add(Le32(0x3304)), add(Le32(4)), add(Le32(Low32(&version))), add({0, 0, 0, 0});
  add(Le32(2)), add(Le32(0x330A)), add(Le32(2)), add({0xEC, 0x03});
  add(Le32(1)), add(Le32(0x12345678)), add(Le32(0)), add(Le32(0));
  add(Le32(0));
  EXPECT_EQ(queue->Used(), 20u + 14u + 16u);
  EXPECT_EQ(Bytes(0, expected.size()), expected);
  EXPECT_EQ(Bytes(expected.size(), 1)[0], 0xCC) << "nothing written past the end marker";
}

struct SpaceCase {
  const char* name;
  bool write;
  std::uint32_t queuedBefore;  // bytes of one read queued first (0: none)
  std::uint32_t size;
  SimLinkCode expected;
};

class RequestQueueSpaceTest : public RequestQueueTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(RequestQueueSpaceTest, RequestFitsOnlyBelowTheLimitAndARefusalChangesNothing) {
  const SpaceCase& c = GetParam();
  if (c.queuedBefore != 0) {
    ASSERT_EQ(queue->Read(1, c.queuedBefore - kReadHeaderSize, nullptr), SimLinkCode::kOk);
  }
  const std::uint32_t usedBefore = queue->Used();
  const std::vector<std::uint8_t> before = Bytes(0, kAreaSize);
  // A source as large as any size that can be accepted; refused sizes are never read.
  static const std::vector<std::uint8_t> source(kQueueLimit, 0x5A);

  const SimLinkCode code = c.write ? queue->Write(7, c.size, source.data()) : queue->Read(7, c.size, nullptr);

  EXPECT_EQ(code, c.expected);
  if (code == SimLinkCode::kOk) {
    EXPECT_EQ(queue->Used(), usedBefore + (c.write ? kWriteHeaderSize : kReadHeaderSize) + c.size);
    EXPECT_LE(queue->Used() + kEndMarkerSize, kQueueLimit);
  } else {
    EXPECT_EQ(queue->Used(), usedBefore);
    EXPECT_EQ(Bytes(0, kAreaSize), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RequestQueueSpaceTest,
    ::testing::Values(SpaceCase{"LargestRead", false, 0, 32492, SimLinkCode::kOk},
                      SpaceCase{"ReadOneByteTooMany", false, 0, 32493, SimLinkCode::kQueueFull},
                      SpaceCase{"LargestWrite", true, 0, 32496, SimLinkCode::kOk},
                      SpaceCase{"WriteOneByteTooMany", true, 0, 32497, SimLinkCode::kQueueFull},
                      SpaceCase{"ReadSizeThatWrapsTo0", false, 0, 0xFFFFFFECu, SimLinkCode::kQueueFull},
                      SpaceCase{"WriteSizeThatWrapsTo0", true, 0, 0xFFFFFFF0u, SimLinkCode::kQueueFull},
                      SpaceCase{"ReadLargestSize", false, 0, 0xFFFFFFFFu, SimLinkCode::kQueueFull},
                      SpaceCase{"ReadFillingWhatIsLeft", false, 116, 32492 - 116, SimLinkCode::kOk},
                      SpaceCase{"ReadPastWhatIsLeft", false, 116, 32493 - 116, SimLinkCode::kQueueFull},
                      SpaceCase{"WriteFillingWhatIsLeft", true, 116, 32496 - 116, SimLinkCode::kOk},
                      SpaceCase{"WritePastWhatIsLeft", true, 116, 32497 - 116, SimLinkCode::kQueueFull}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestQueueTest, ManyEmptyRequestsFillTheQueueAndStillDeliver) {
  std::size_t reads = 0;
  while (queue->Read(0x100, 0, nullptr) == SimLinkCode::kOk) ++reads;
  EXPECT_EQ(reads, 2031u);
  queue->Clear();
  std::size_t writes = 0;
  while (queue->Write(0x100, 0, nullptr) == SimLinkCode::kOk) ++writes;
  EXPECT_EQ(writes, 2709u);
  EXPECT_EQ(queue->Write(0x100, 0, nullptr), SimLinkCode::kQueueFull);
  queue->Seal();
  EXPECT_EQ(queue->Deliver(), SimLinkCode::kOk);
}

TEST_F(RequestQueueTest, WithoutAreaEverythingIsRefusedAsNotOpen) {
  queue->Attach(nullptr);
  std::uint32_t value = 0;
  EXPECT_EQ(queue->Read(1, 4, &value), SimLinkCode::kNotOpen);
  EXPECT_EQ(queue->Write(1, 4, &value), SimLinkCode::kNotOpen);
  EXPECT_EQ(queue->Deliver(), SimLinkCode::kNotOpen);
}

TEST_F(RequestQueueTest, NullSourceWithASizeIsRefused) {
  EXPECT_EQ(queue->Write(1, 4, nullptr), SimLinkCode::kBadData);
  EXPECT_TRUE(queue->Empty());
}

// The server's answers as a sound server leaves them: data filled in, headers
// untouched except the destination field, which the client never reads back.
TEST_F(RequestQueueTest, DeliverCopiesEachValueToItsOwnDestinationWithTheQueuedSize) {
  std::array<std::uint8_t, 8> first{};
  std::array<std::uint8_t, 8> second{};
  first.fill(0x77);
  second.fill(0x77);
  const std::uint8_t text[3] = {'a', 'b', 0};
  ASSERT_EQ(queue->Read(0x10, 4, first.data()), SimLinkCode::kOk);   // record at 0, data at 16
  ASSERT_EQ(queue->Write(0x20, 3, text), SimLinkCode::kOk);          // record at 20
  ASSERT_EQ(queue->Read(0x30, 2, nullptr), SimLinkCode::kOk);        // record at 35, data at 51
  ASSERT_EQ(queue->Read(0x40, 2, second.data()), SimLinkCode::kOk);  // record at 53, data at 69
  queue->Seal();
  Put(16, 0x04030201);
  std::memset(area.data() + 51, 0xFF, 2);
  area[69] = std::byte{5};
  area[70] = std::byte{6};
  Put(12, 0xDEADBEEF);
  Put(53 + 12, 0);

  ASSERT_EQ(queue->Deliver(), SimLinkCode::kOk);
  EXPECT_EQ(first, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 0x77, 0x77, 0x77, 0x77}));
  EXPECT_EQ(second, (std::array<std::uint8_t, 8>{5, 6, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}));
}

struct DamageCase {
  const char* name;
  std::size_t at;  // position in the batch below
  std::uint32_t value;
};

class RequestQueueDamageTest : public RequestQueueTest, public ::testing::WithParamInterface<DamageCase> {};

// Batch: read 4 bytes (record at 0), write 2 bytes (at 20), read 8 bytes (at
// 34), end marker at 58.
TEST_P(RequestQueueDamageTest, ADamagedBatchWritesNoDestination) {
  std::uint32_t value = 0x11111111;
  std::uint64_t wide = 0x2222222222222222;
  const std::uint16_t word = 3;
  ASSERT_EQ(queue->Read(0x3304, 4, &value), SimLinkCode::kOk);
  ASSERT_EQ(queue->Write(0x32FA, 2, &word), SimLinkCode::kOk);
  ASSERT_EQ(queue->Read(0x0560, 8, &wide), SimLinkCode::kOk);
  queue->Seal();
  ASSERT_EQ(queue->Used(), 58u);
  std::memset(area.data() + 16, 0xAB, 4);
  std::memset(area.data() + 50, 0xAB, 8);
  Put(GetParam().at, GetParam().value);

  EXPECT_EQ(queue->Deliver(), SimLinkCode::kBadData);
  EXPECT_EQ(value, 0x11111111u);
  EXPECT_EQ(wide, 0x2222222222222222u);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RequestQueueDamageTest,
    ::testing::Values(DamageCase{"FirstTypeBecomesWrite", 0, 2}, DamageCase{"FirstTypeBecomesZero", 0, 0},
                      DamageCase{"FirstTypeUnknown", 0, 7}, DamageCase{"TypeHighBytesSet", 0, 0x0101},
                      DamageCase{"FirstSizeGrows", 8, 5}, DamageCase{"FirstSizeHuge", 8, 0xFFFFFFF0u},
                      DamageCase{"FirstOffsetMoves", 4, 0x3308}, DamageCase{"WriteTypeBecomesRead", 20, 1},
                      DamageCase{"WriteSizeShrinks", 28, 0}, DamageCase{"LastSizeGrows", 42, 4000},
                      DamageCase{"LastTypeUnknown", 34, 0x55}, DamageCase{"EndMarkerOverwritten", 58, 0xA5A5A5A5u},
                      DamageCase{"EndMarkerLowByteOnly", 58, 0x100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simlink
