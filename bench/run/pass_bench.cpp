// What a pass of the run's waits costs on Windows (or under Wine): one
// Sleep(1) followed by processing all pending messages, with and without the
// 1 ms timer resolution; the real length of the next-item hold-backs (31 and
// 151 passes, through the real sequencer); the CPU a checklist takes while it
// waits for the next press; and the GUI thread's stack per nested activation.
//
//   run_pass_bench.exe [passes|holdback|nesting|wait SECONDS|breakdown SECONDS|all]
//
// bench/run/measure.sh runs it under Wine and adds the wineserver's CPU.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/phases.h"
#include "run/checklist_run.h"
#include "run/timer_resolution.h"
#include "tests/run/win32_pump_host.h"

namespace {

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / frequency;  // ms
}

void PumpAll() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

void Report(const char* what, const std::vector<double>& ms) {
  std::printf("%-44s n=%-5zu median %7.3f ms  p10 %7.3f  p90 %7.3f  p99 %7.3f  min %7.3f  max %7.3f\n", what,
              ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.1), Percentile(ms, 0.9), Percentile(ms, 0.99),
              Percentile(ms, 0.0), Percentile(ms, 1.0));
}

HWND HiddenWindow() {
  return ::CreateWindowExA(0, "STATIC", "Parlanta bench", WS_OVERLAPPEDWINDOW, 10, 10, 331, 160, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

std::vector<double> TimePasses(int count) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double start = Now();
    ::Sleep(1);
    PumpAll();
    ms.push_back(Now() - start);
  }
  return ms;
}

void BenchPasses() {
  const HWND window = HiddenWindow();
  Report("pass, default timer resolution", TimePasses(300));
  {
    run::TimerResolution resolution;
    std::printf("timeBeginPeriod(1) %s\n", resolution.Active() ? "granted" : "refused");
    Report("pass, 1 ms timer resolution", TimePasses(3000));
  }
  ::DestroyWindow(window);
}

// A next-item press handed in at the top with no checklist running: exactly
// its hold-back, through the real sequencer and a real message queue.
void BenchHoldBack() {
  runtest::TempTree tree;
  for (const bool withResolution : {false, true}) {
    std::optional<run::TimerResolution> resolution;
    if (withResolution) resolution.emplace();
    run::RunState state;
    runtest::Win32PumpHost host(state, tree.Root());
    run::ChecklistRun run(state, host);
    host.Attach(run);
    auto measure = [&](bool simConnected, int repeats) {
      std::vector<double> ms;
      state.SimConnected = simConnected;
      for (int i = 0; i < repeats; ++i) {
        state.LastPressTick = 0;  // every press a first press
        const double start = Now();
        host.Press(runtest::Win32PumpHost::kNextItem);
        ms.push_back(Now() - start);
      }
      return ms;
    };
    const int repeats = withResolution ? 30 : 5;
    const char* suffix = withResolution ? "1 ms resolution" : "default resolution";
    Report(("hold-back 151 passes, " + std::string(suffix)).c_str(), measure(false, repeats));
    Report(("hold-back 31 passes, " + std::string(suffix)).c_str(), measure(true, repeats * 2));
  }
}

double FileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10'000.0;
}

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

// A checklist that has played its first item and waits for the next press:
// the player's own loop, on a real message queue, for the given time.
void BenchWait(double seconds) {
  runtest::TempTree tree;
  tree.Folder("checklist\\A320\\receiving aircraft");
  tree.File("checklist\\A320\\receiving aircraft\\0.wav");
  const HWND window = HiddenWindow();
  run::TimerResolution resolution;
  run::RunState state;
  runtest::Win32PumpHost host(state, tree.Root());
  run::ChecklistRun run(state, host);
  host.Attach(run);
  const long passes = static_cast<long>(seconds * 1000.0);
  host.CloseAt(passes);
  std::printf("WAIT-START\n");
  std::fflush(stdout);
  const double cpuStart = ProcessCpuMs();
  const double start = Now();
  host.Press(runtest::Win32PumpHost::kNextChecklist);
  const double wall = Now() - start;
  const double cpu = ProcessCpuMs() - cpuStart;
  std::printf("WAIT-END\n");
  std::printf("waiting checklist: %ld passes in %.0f ms (%.3f ms a pass); process CPU %.0f ms = %.2f%% of one core\n",
              host.passes, wall, wall / static_cast<double>(host.passes), cpu, 100.0 * cpu / wall);
  std::fflush(stdout);
  ::DestroyWindow(window);
}

// Where a waiting pass's CPU goes: the sleep alone, then with the message
// check, then with the player's probe of its current item file.
void BenchBreakdown(double seconds) {
  runtest::TempTree tree;
  const std::string item = tree.File("0.wav");
  const HWND window = HiddenWindow();
  run::TimerResolution resolution;
  run::RunState state;
  runtest::Win32PumpHost probe(state, tree.Root());
  for (int parts = 1; parts <= 3; ++parts) {
    const double cpuStart = ProcessCpuMs();
    const double start = Now();
    long passes = 0;
    while (Now() - start < seconds * 1000.0) {
      ::Sleep(1);
      if (parts >= 2) PumpAll();
      if (parts >= 3 && !probe.FileExists(item)) std::abort();
      ++passes;
    }
    const double wall = Now() - start;
    const double cpu = ProcessCpuMs() - cpuStart;
    static const char* const kNames[] = {"", "Sleep(1)", "Sleep(1) + messages", "Sleep(1) + messages + file probe"};
    std::printf("%-34s %ld passes, process CPU %.0f ms = %.2f%% of one core, %.1f us a pass\n", kNames[parts], passes,
                cpu, 100.0 * cpu / wall, 1000.0 * cpu / static_cast<double>(passes));
  }
  ::DestroyWindow(window);
}

void BenchNesting() {
  runtest::TempTree tree;
  for (const auto folder : catalogue::PhaseFolders) {
    tree.Folder("checklist\\A320\\" + std::string(folder));
    tree.File("checklist\\A320\\" + std::string(folder) + "\\0.wav");
  }
  run::TimerResolution resolution;
  run::RunState state;
  runtest::Win32PumpHost host(state, tree.Root());
  run::ChecklistRun run(state, host);
  host.Attach(run);
  const int presses = run::kMaxActivations;
  for (int press = 1; press < presses; ++press) host.PostHotkeyAt(press * 3L, runtest::Win32PumpHost::kNextChecklist);
  host.CloseAt(presses * 3L + 10);
  host.Press(runtest::Win32PumpHost::kNextChecklist);
  const auto bytes = host.stackTop - host.stackLow;
  std::printf("nesting: %d activations, %u bytes of stack, %u bytes per activation (window procedure + "
              "dispatch + sequencer + player)\n",
              host.maxActivationDepth, static_cast<unsigned>(bytes),
              static_cast<unsigned>(bytes / static_cast<unsigned>(host.maxActivationDepth - 1)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "all";
  std::printf("%s build\n", sizeof(void*) == 4 ? "i686" : "x86_64");
  if (mode == "passes" || mode == "all") BenchPasses();
  if (mode == "holdback" || mode == "all") BenchHoldBack();
  if (mode == "nesting" || mode == "all") BenchNesting();
  if (mode == "wait" || mode == "all") BenchWait(argc > 2 ? std::atof(argv[2]) : 5.0);
  if (mode == "breakdown" || mode == "all") BenchBreakdown(argc > 2 ? std::atof(argv[2]) : 5.0);
  return 0;
}
