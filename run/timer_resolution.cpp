#include "run/timer_resolution.h"

#include <windows.h>
#include <mmsystem.h>

#include <utility>

namespace run {

namespace {
constexpr UINT kPeriodMs = 1;
}

TimerResolution::TimerResolution() : active_(timeBeginPeriod(kPeriodMs) == TIMERR_NOERROR) {}

TimerResolution::~TimerResolution() { Release(); }

TimerResolution::TimerResolution(TimerResolution&& other) noexcept
    : active_(std::exchange(other.active_, false)) {}

TimerResolution& TimerResolution::operator=(TimerResolution&& other) noexcept {
  if (this != &other) {
    Release();
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

void TimerResolution::Release() {
  if (active_) timeEndPeriod(kPeriodMs);
  active_ = false;
}

}  // namespace run
