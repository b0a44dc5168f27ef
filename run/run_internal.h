#pragma once
// Small helpers shared by the sequencer and the player. Internal to the run.

#include <cstdint>
#include <utility>

namespace run::internal {

// Counts one level of nesting for as long as it lives, also while an exception
// (SilentAbort above all) unwinds it.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// Sets a counter to a value for as long as it lives and puts the old value
// back afterwards, also while an exception unwinds it.
class ScopedValue {
 public:
  ScopedValue(int& variable, int value) : variable_(variable), saved_(variable) { variable_ = value; }
  ~ScopedValue() { variable_ = saved_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  int& variable_;
  int saved_;
};

// Runs a function when it goes, also while an exception unwinds it.
template <typename Function>
class ScopeExit {
 public:
  explicit ScopeExit(Function function) : function_(std::move(function)) {}
  ~ScopeExit() { function_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Function function_;
};

// ItemNumber moves by one per item and per double press; it wraps like the
// machine's 32-bit integer instead of overflowing into undefined behaviour.
inline std::int32_t WrappingAdd(std::int32_t value, std::int32_t delta) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

}  // namespace run::internal
