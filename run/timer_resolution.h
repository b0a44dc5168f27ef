#pragma once
// Win32 only. Holds the system timer at 1 ms resolution for as long as it
// lives. Without it Sleep(1) lasts a whole scheduler tick (15.6 ms by default),
// which would stretch the 151-pass hold-back of a next-item press past 2 s.
// The program entry holds one for the program's lifetime. Any thread.

namespace run {

class TimerResolution {
 public:
  TimerResolution();  // timeBeginPeriod(1)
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

}  // namespace run
