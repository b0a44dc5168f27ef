// What a pass of the run's waits costs on Windows (or under Wine): one
// Sleep(1) followed by processing all pending messages, with and without the
// 1 ms timer resolution; the real length of the next-item hold-backs (31 and
// 151 passes and the double-press window, through the real sequencer); the CPU
// a checklist takes while it waits for the next press, beside a bare loop; and
// the GUI thread's stack per nested activation.
//
//   run_pass_bench.exe [passes|holdback|nesting|wait SECONDS [WINESERVER-PID [ROUNDS]]|breakdown SECONDS|all]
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

#include "bench/clock.h"
#include "catalogue/phases.h"
#include "forms/application.h"
#include "forms/handles.h"
#include "run/checklist_run.h"
#include "run/timer_resolution.h"
#include "tests/run/win32_pump_host.h"

namespace {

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
  std::printf("%-44s n=%-5zu median %7.3f ms  p10 %7.3f  p90 %7.3f  p99 %7.3f  min %7.3f  max %7.3f\n", what, ms.size(),
              Percentile(ms, 0.5), Percentile(ms, 0.1), Percentile(ms, 0.9), Percentile(ms, 0.99), Percentile(ms, 0.0),
              Percentile(ms, 1.0));
}

forms::WindowHandle HiddenWindow() {
  return forms::WindowHandle(::CreateWindowExA(0, "STATIC", "Parlanta bench", WS_OVERLAPPEDWINDOW, 10, 10, 331, 160,
                                               nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr));
}

std::vector<double> TimePasses(int count) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double start = bench::NowMs();
    ::Sleep(1);
    PumpAll();
    ms.push_back(bench::NowMs() - start);
  }
  return ms;
}

void BenchPasses() {
  const forms::WindowHandle window = HiddenWindow();
  Report("pass, default timer resolution", TimePasses(300));
  {
    run::TimerResolution resolution;
    std::printf("timeBeginPeriod(1) %s\n", resolution.Active() ? "granted" : "refused");
    Report("pass, 1 ms timer resolution", TimePasses(3000));
  }
}

// A next-item press handed in at the top with no checklist running: exactly
// its hold-back (its passes, and at least the 300 ms double-press window),
// through the real sequencer and a real message queue.
void BenchHoldBack() {
  run::TempTree tree;
  for (const bool withResolution : {false, true}) {
    std::optional<run::TimerResolution> resolution;
    if (withResolution) resolution.emplace();
    run::RunState state;
    run::Win32PumpHost host(state, tree.Root());
    run::ChecklistRun run(state, host);
    host.Attach(run);
    auto measure = [&](bool simConnected, int repeats) {
      std::vector<double> ms;
      state.SimConnected = simConnected;
      for (int i = 0; i < repeats; ++i) {
        state.LastPressTick = 0;  // every press a first press
        const double start = bench::NowMs();
        host.Press(run::Win32PumpHost::kNextItem);
        ms.push_back(bench::NowMs() - start);
      }
      return ms;
    };
    const int repeats = withResolution ? 30 : 5;
    const char* suffix = withResolution ? "1 ms resolution" : "default resolution";
    Report(("hold-back, 151 passes + window, " + std::string(suffix)).c_str(), measure(false, repeats));
    Report(("hold-back, 31 passes + window, " + std::string(suffix)).c_str(), measure(true, repeats * 2));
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

// The CPU a Linux process (the wineserver) has used, read through Wine's
// drive Z: from /proc; -1 outside Wine or without a pid.
double LinuxProcessCpuMs(long pid) {
  if (pid <= 0) return -1;
  const std::string path = "Z:\\proc\\" + std::to_string(pid) + "\\stat";
  const forms::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  if (!file) return -1;
  char text[1024] = {};
  DWORD got = 0;
  ::ReadFile(file.get(), text, sizeof(text) - 1, &got, nullptr);
  // Fields 14 and 15 (user and system time, in ticks of 1/100 s) follow the
  // command name, which ends at the last ')'.
  const char* rest = std::strrchr(text, ')');
  if (rest == nullptr) return -1;
  unsigned long long user = 0, system = 0;
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return -1;
  return static_cast<double>(user + system) * 10.0;
}

// The program's own pass: its message loop (forms::Application::ProcessMessages)
// and the real file probes, for as many passes as asked.
// The time inside Sleep(1) is counted apart, so that what is left of a pass's
// wall time is the work done in it: a figure finer than the CPU times that
// Wine counts in 10 ms ticks.
double sleptMs = 0;
void TimedSleep() {
  const double start = bench::NowMs();
  ::Sleep(1);
  sleptMs += bench::NowMs() - start;
}

class WaitingHost : public run::Win32PumpHost {
 public:
  WaitingHost(run::RunState& state, std::string appDir, long closeAt)
      : Win32PumpHost(state, std::move(appDir)), state_(state), closeAt_(closeAt) {}
  void SleepOneMillisecond() override { TimedSleep(); }
  void ProcessMessages() override {
    if (++passes >= closeAt_) state_.AppClosing = true;
    forms::Application::ProcessMessages();
  }

 private:
  run::RunState& state_;
  long closeAt_;
};

struct Cost {
  double wallMs = 0, sleptMs = 0, processMs = 0, serverMs = 0;
  long passes = 0;
  void Add(const Cost& other) {
    wallMs += other.wallMs;
    sleptMs += other.sleptMs;
    processMs += other.processMs;
    serverMs += other.serverMs;
    passes += other.passes;
  }
  double ProcessPercent() const { return 100.0 * processMs / wallMs; }
  double ServerPercent() const { return 100.0 * serverMs / wallMs; }
};

template <typename Segment>
Cost Measure(long serverPid, Segment&& segment) {
  Cost cost;
  const double server = LinuxProcessCpuMs(serverPid);
  const double cpu = ProcessCpuMs();
  sleptMs = 0;
  const double start = bench::NowMs();
  cost.passes = segment();
  cost.wallMs = bench::NowMs() - start;
  cost.sleptMs = sleptMs;
  cost.processMs = ProcessCpuMs() - cpu;
  cost.serverMs = server >= 0 ? LinuxProcessCpuMs(serverPid) - server : 0;
  return cost;
}

void PrintCost(const char* what, const Cost& cost) {
  const double passes = static_cast<double>(cost.passes);
  std::printf("%-20s %6ld passes, %.3f ms a pass, %5.1f us of work a pass; process %5.2f%% of a core", what,
              cost.passes, cost.wallMs / passes, 1000.0 * (cost.wallMs - cost.sleptMs) / passes, cost.ProcessPercent());
  if (cost.serverMs > 0) std::printf(", wineserver %5.2f%%", cost.ServerPercent());
  std::printf("\n");
}

// While a checklist waits for the next press, against a bare loop of Sleep(1)
// and a drain of PeekMessage, side by side in one run: rounds of one and then
// the other, so that whatever else the machine does falls on both alike. With
// the wineserver's pid (bench/run/measure.sh finds it) its CPU is counted too.
void BenchWait(double seconds, long serverPid, int rounds_asked) {
  run::TempTree tree;
  tree.Folder("checklist\\A320\\receiving aircraft");
  tree.File("checklist\\A320\\receiving aircraft\\0.wav");
  const forms::WindowHandle window = HiddenWindow();
  run::TimerResolution resolution;
  const long passes = static_cast<long>(seconds * 1000.0);
  const int rounds = rounds_asked > 0 ? rounds_asked : 3;
  Cost bare, waiting;
  for (int round = 0; round < rounds; ++round) {
    const Cost bareRound = Measure(serverPid, [&] {
      for (long pass = 0; pass < passes; ++pass) {
        TimedSleep();
        PumpAll();
      }
      return passes;
    });
    const Cost waitingRound = Measure(serverPid, [&] {
      run::RunState state;
      WaitingHost host(state, tree.Root(), passes);
      run::ChecklistRun run(state, host);
      host.Attach(run);
      host.Press(run::Win32PumpHost::kNextChecklist);
      return host.passes;
    });
    PrintCost("bare loop", bareRound);
    PrintCost("waiting checklist", waitingRound);
    bare.Add(bareRound);
    waiting.Add(waitingRound);
  }
  std::printf("all rounds:\n");
  PrintCost("bare loop", bare);
  PrintCost("waiting checklist", waiting);
  std::printf("waiting checklist / bare loop: work %.2f, process %.2f",
              (waiting.wallMs - waiting.sleptMs) / static_cast<double>(waiting.passes) /
                  ((bare.wallMs - bare.sleptMs) / static_cast<double>(bare.passes)),
              waiting.ProcessPercent() / bare.ProcessPercent());
  if (bare.serverMs > 0) {
    std::printf(
        ", wineserver %.2f, both %.2f", waiting.ServerPercent() / bare.ServerPercent(),
        (waiting.processMs + waiting.serverMs) / waiting.wallMs / ((bare.processMs + bare.serverMs) / bare.wallMs));
  }
  std::printf("\n");
  std::fflush(stdout);
}

// Where a waiting pass's CPU goes: the sleep alone, then with the message
// check, then with a probe of the current item file in every pass (as the
// player once did) and in one pass of run::kItemProbePasses (as it does now).
void BenchBreakdown(double seconds) {
  run::TempTree tree;
  const std::string item = tree.File("0.wav");
  const forms::WindowHandle window = HiddenWindow();
  run::TimerResolution resolution;
  run::RunState state;
  run::Win32PumpHost probe(state, tree.Root());
  for (int parts = 1; parts <= 4; ++parts) {
    const double cpuStart = ProcessCpuMs();
    const double start = bench::NowMs();
    long passes = 0;
    while (bench::NowMs() - start < seconds * 1000.0) {
      ::Sleep(1);
      if (parts >= 2) PumpAll();
      const bool probeDue = parts == 3 || (parts == 4 && passes % run::kItemProbePasses == 0);
      if (probeDue && !probe.FileExists(item)) std::abort();
      ++passes;
    }
    const double wall = bench::NowMs() - start;
    const double cpu = ProcessCpuMs() - cpuStart;
    static const char* const kNames[] = {"", "Sleep(1)", "Sleep(1) + messages", "Sleep(1) + messages + file probe",
                                         "... + file probe 1 pass in 16"};
    std::printf("%-34s %ld passes, process CPU %.0f ms = %.2f%% of one core, %.1f us a pass\n", kNames[parts], passes,
                cpu, 100.0 * cpu / wall, 1000.0 * cpu / static_cast<double>(passes));
  }
}

void BenchNesting() {
  run::TempTree tree;
  for (const auto folder : catalogue::PhaseFolders) {
    tree.Folder("checklist\\A320\\" + std::string(folder));
    tree.File("checklist\\A320\\" + std::string(folder) + "\\0.wav");
  }
  run::TimerResolution resolution;
  run::RunState state;
  run::Win32PumpHost host(state, tree.Root());
  run::ChecklistRun run(state, host);
  host.Attach(run);
  const int presses = run::kMaxActivations;
  for (int press = 1; press < presses; ++press) host.PostHotkeyAt(press * 3L, run::Win32PumpHost::kNextChecklist);
  host.CloseAt(presses * 3L + 10);
  host.Press(run::Win32PumpHost::kNextChecklist);
  const auto bytes = host.stackTop - host.stackLow;
  std::printf(
      "nesting: %d activations, %u bytes of stack, %u bytes per activation (window procedure + "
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
  if (mode == "wait" || mode == "all") {
    BenchWait(argc > 2 ? std::atof(argv[2]) : 5.0, argc > 3 ? std::atol(argv[3]) : 0,
              argc > 4 ? std::atoi(argv[4]) : 0);
  }
  if (mode == "breakdown" || mode == "all") BenchBreakdown(argc > 2 ? std::atof(argv[2]) : 5.0);
  return 0;
}
