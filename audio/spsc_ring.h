#pragma once
// Single-producer single-consumer ring of stereo float frames. The producer
// (decode side) and the consumer (mixer) each call only their own half; Reset
// only while neither runs.

#include <atomic>
#include <cstddef>
#include <memory>

namespace audio {

class SpscRing {
 public:
  explicit SpscRing(std::size_t minFrames) {
    while (capacity_ < minFrames) capacity_ <<= 1;
    data_ = std::make_unique<float[]>(capacity_ * 2);
  }
  std::size_t Capacity() const { return capacity_; }

  // Producer.
  std::size_t Writable() const {
    return capacity_ - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
  }
  std::size_t Write(const float* frames, std::size_t count) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t n = count < Writable() ? count : Writable();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = ((head + i) & (capacity_ - 1)) * 2;
      data_[at] = frames[2 * i];
      data_[at + 1] = frames[2 * i + 1];
    }
    head_.store(head + n, std::memory_order_release);
    return n;
  }

  // Consumer.
  std::size_t Readable() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed); }
  // Frame `offset` past the oldest unread one, `offset` < Readable().
  const float* Frame(std::size_t offset) const {
    return &data_[((tail_.load(std::memory_order_relaxed) + offset) & (capacity_ - 1)) * 2];
  }
  void Consume(std::size_t count) {
    tail_.store(tail_.load(std::memory_order_relaxed) + count, std::memory_order_release);
  }

  void Reset() {
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
  }

 private:
  std::size_t capacity_ = 1;
  std::unique_ptr<float[]> data_;
  std::atomic<std::size_t> head_{0};  // frames ever written
  std::atomic<std::size_t> tail_{0};  // frames ever read
};

}  // namespace audio
