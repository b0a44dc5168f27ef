#include "run/timer_resolution.h"

#include <mmsystem.h>

#include <utility>

#include "forms/system_dll.h"

namespace run {

namespace {

constexpr UINT kPeriodMs = 1;

// winmm is loaded when the timer is first taken, not imported: under Wine it
// brings COM and the compression manager with it, started before the
// program's first line.
using PeriodCall = decltype(&::timeBeginPeriod);

PeriodCall BeginPeriod() {
  static const auto call = forms::SystemFunction<PeriodCall>(L"winmm.dll", "timeBeginPeriod");
  return call;
}

PeriodCall EndPeriod() {
  static const auto call = forms::SystemFunction<PeriodCall>(L"winmm.dll", "timeEndPeriod");
  return call;
}

}  // namespace

TimerResolution::TimerResolution() : active_(BeginPeriod() && BeginPeriod()(kPeriodMs) == TIMERR_NOERROR) {}

TimerResolution::~TimerResolution() { Release(); }

TimerResolution::TimerResolution(TimerResolution&& other) noexcept : active_(std::exchange(other.active_, false)) {}

TimerResolution& TimerResolution::operator=(TimerResolution&& other) noexcept {
  if (this != &other) {
    Release();
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

void TimerResolution::Release() {
  if (active_ && EndPeriod()) EndPeriod()(kPeriodMs);
  active_ = false;
}

TimerThrottling KeepTimerResolutionWhenHidden(SetProcessInformationCall call) {
  if (call == nullptr) return TimerThrottling::Unavailable;
  // Control bit set, state bit clear: "this process takes control of the
  // timer-resolution throttling, and it is off".
  PowerThrottlingState state{kPowerThrottlingCurrentVersion, kPowerThrottlingIgnoreTimerResolution, 0};
  return call(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof(state)) ? TimerThrottling::OptedOut
                                                                                   : TimerThrottling::Refused;
}

TimerThrottling KeepTimerResolutionWhenHidden() {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const FARPROC found = kernel ? GetProcAddress(kernel, "SetProcessInformation") : nullptr;
  // The cast through void() is how a looked-up entry point becomes the
  // function type it has; the compiler cannot check it.
  return KeepTimerResolutionWhenHidden(
      reinterpret_cast<SetProcessInformationCall>(reinterpret_cast<void (*)()>(found)));
}

}  // namespace run
