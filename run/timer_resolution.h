#pragma once
// Win32 only. Holds the system timer at 1 ms resolution for as long as it
// lives. Without it Sleep(1) lasts a whole scheduler tick (15.6 ms by default),
// which would stretch the 151-pass hold-back of a next-item press past 2 s.
// The main window holds one from the moment it shows (before any press is
// handled) to its end. Any thread.

#include <windows.h>

namespace run {

class TimerResolution {
 public:
  TimerResolution();   // timeBeginPeriod(1)
  ~TimerResolution();  // timeEndPeriod(1), if the begin succeeded
  TimerResolution(TimerResolution&& other) noexcept;
  TimerResolution& operator=(TimerResolution&& other) noexcept;
  TimerResolution(const TimerResolution&) = delete;
  TimerResolution& operator=(const TimerResolution&) = delete;

  // False when the system refused the resolution; a pass then lasts longer.
  bool Active() const { return active_; }

 private:
  void Release();
  bool active_ = false;
};

// Since Windows 11 the system no longer grants a process its timer resolution
// while none of its windows can be seen (minimised, hidden: the program in the
// tray behind the simulator) unless the process opts out through
// SetProcessInformation(ProcessPowerThrottling) with the timer-resolution
// control bit set and its state bit clear. Systems before Windows 8 have no
// SetProcessInformation, and those before Windows 11 do not know the bit (they
// refuse it or ignore it, and never throttle the timer anyway): either way
// nothing changes. Call once, at start-up.
enum class TimerThrottling {
  OptedOut,    // the system took the setting
  Refused,     // the system has the call but refused the setting
  Unavailable  // the system has no such call
};

// SetProcessInformation's shape, with the information class as a plain number
// so that it does not depend on how new the SDK's headers are.
using SetProcessInformationCall = BOOL(WINAPI*)(HANDLE process, int informationClass, void* information, DWORD size);

// Looks SetProcessInformation up in kernel32 at run time.
TimerThrottling KeepTimerResolutionWhenHidden();
// The same with the call given (null: the system has none). For tests.
TimerThrottling KeepTimerResolutionWhenHidden(SetProcessInformationCall call);

// What the opt-out passes, exposed for tests.
struct PowerThrottlingState {
  ULONG Version;
  ULONG ControlMask;
  ULONG StateMask;
};
inline constexpr int kProcessPowerThrottling = 4;  // PROCESS_INFORMATION_CLASS
inline constexpr ULONG kPowerThrottlingCurrentVersion = 1;
inline constexpr ULONG kPowerThrottlingIgnoreTimerResolution = 0x4;

}  // namespace run
