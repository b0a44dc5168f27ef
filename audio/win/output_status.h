#pragma once
// What the open output plays on, for the GUI thread to show: published by the
// output's mixing thread (and by the device list's thread when a new list is
// ready), with a window message posted on every change so that the program
// need not poll.
//
// Threads: State and SetNotify on the GUI thread; Publish and Notify on any.

#include <windows.h>

#include <atomic>

namespace audio::win {

class OutputStatus {
 public:
  // A value of SoundOutputState (sound.h).
  int State() const { return state_.load(std::memory_order_acquire); }
  void SetNotify(HWND window, UINT message) {
    message_.store(message, std::memory_order_relaxed);
    window_.store(window, std::memory_order_release);
  }
  // Sets the state; a change is posted.
  void Publish(int state) {
    if (state_.exchange(state, std::memory_order_acq_rel) != state) Notify();
  }
  // Posts the notification (the state or the list of devices changed).
  void Notify() const {
    HWND window = window_.load(std::memory_order_acquire);
    if (window != nullptr) PostMessageA(window, message_.load(std::memory_order_relaxed), 0, 0);
  }

 private:
  std::atomic<int> state_{0};
  std::atomic<HWND> window_{nullptr};
  std::atomic<UINT> message_{0};
};

}  // namespace audio::win
