#pragma once
// Win32 only. The benchmarks' clock: milliseconds of the performance counter
// (under Wine CLOCK_MONOTONIC_RAW), from an arbitrary start. Any thread.

#include <windows.h>

namespace bench {

inline double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / frequency;
}

}  // namespace bench
