// The Win32 parts of the run: the system probes, the timer resolution owner,
// and nested activations arriving through a real message queue.

#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/phases.h"
#include "run/checklist_run.h"
#include "run/timer_resolution.h"
#include "run/win32_system_host.h"
#include "tests/run/win32_pump_host.h"

namespace run {
namespace {

TEST(Win32SystemHostTest, FileProbeWantsAFileAndFolderProbeAFolder) {
  TempTree tree;
  const std::string file = tree.File("0.ogg");
  const std::string folder = tree.Folder("1.ogg");
  run::RunState state;
  Win32PumpHost host(state, tree.Root());

  EXPECT_TRUE(host.FileExists(file));
  EXPECT_FALSE(host.FileExists(folder));
  EXPECT_FALSE(host.FileExists(tree.Root() + "2.ogg"));
  EXPECT_FALSE(host.FileExists(""));
  EXPECT_TRUE(host.FolderExists(folder));
  EXPECT_FALSE(host.FolderExists(file));
  EXPECT_FALSE(host.FolderExists(tree.Root() + "missing"));
}

TEST(TimerResolutionTest, MovedOwnerEndsThePeriodOnce) {
  run::TimerResolution first;
  EXPECT_TRUE(first.Active());
  run::TimerResolution second(std::move(first));
  EXPECT_FALSE(first.Active());
  EXPECT_TRUE(second.Active());
  run::TimerResolution third;
  third = std::move(second);
  EXPECT_TRUE(third.Active());
  EXPECT_FALSE(second.Active());
}

// The opt-out from Windows 11's timer throttling, with the system's call
// injected: what it passes, and what each answer (or its absence) means. Only
// Windows 11 honours it; there, a hidden program keeps its 1 ms passes, which
// nothing under Wine can show.
namespace throttling {
int calls = 0;
int informationClass = 0;
DWORD size = 0;
run::PowerThrottlingState passed{};
HANDLE process = nullptr;
BOOL answer = TRUE;
BOOL WINAPI FakeSetProcessInformation(HANDLE target, int infoClass, void* information, DWORD informationSize) {
  ++calls;
  process = target;
  informationClass = infoClass;
  size = informationSize;
  if (information != nullptr && informationSize == sizeof(passed)) {
    passed = *static_cast<run::PowerThrottlingState*>(information);
  }
  return answer;
}
}  // namespace throttling

TEST(TimerThrottlingTest, OptOutAsksForTheTimerResolutionAlwaysAndSaysWhatTheSystemAnswered) {
  struct Case {
    BOOL answer;
    run::TimerThrottling expected;
  };
  for (const Case c : {Case{TRUE, run::TimerThrottling::OptedOut}, Case{FALSE, run::TimerThrottling::Refused}}) {
    throttling::calls = 0;
    throttling::answer = c.answer;
    EXPECT_EQ(run::KeepTimerResolutionWhenHidden(&throttling::FakeSetProcessInformation), c.expected);
    EXPECT_EQ(throttling::calls, 1);
    EXPECT_EQ(throttling::process, ::GetCurrentProcess());
    EXPECT_EQ(throttling::informationClass, 4) << "ProcessPowerThrottling";
    EXPECT_EQ(throttling::size, 12u);
    EXPECT_EQ(throttling::passed.Version, 1u);
    EXPECT_EQ(throttling::passed.ControlMask, 0x4u) << "the timer-resolution bit is ours to decide";
    EXPECT_EQ(throttling::passed.StateMask, 0u) << "and throttling is off";
  }
  EXPECT_EQ(run::KeepTimerResolutionWhenHidden(nullptr), run::TimerThrottling::Unavailable);

  // The system's own answer, whatever it is, leaves the timer resolution usable.
  const run::TimerThrottling real = run::KeepTimerResolutionWhenHidden();
  RecordProperty("SystemAnswer", static_cast<int>(real));
  std::printf("SetProcessInformation(ProcessPowerThrottling) here: %s\n",
              real == run::TimerThrottling::OptedOut  ? "taken"
              : real == run::TimerThrottling::Refused ? "refused"
                                                      : "not available");
  run::TimerResolution resolution;
  EXPECT_TRUE(resolution.Active());
}

// Every next-checklist press posted to the window while a checklist runs is
// dispatched inside the running activation's pass and nests one level deeper,
// up to the bound; closing unwinds every level through its own window
// procedure. Run at the bound, this also shows that the GUI thread's stack
// holds the deepest nesting the run allows.
TEST(Win32NestingTest, PressesThroughTheMessageQueueNestUpToTheBoundAndCloseUnwindsThemAll) {
  TempTree tree;
  for (const auto folder : catalogue::PhaseFolders) {
    tree.Folder("checklist\\A320\\" + std::string(folder));
    tree.File("checklist\\A320\\" + std::string(folder) + "\\0.wav");
  }
  run::TimerResolution resolution;
  run::RunState state;
  Win32PumpHost host(state, tree.Root());
  run::ChecklistRun run(state, host);
  host.Attach(run);
  const int presses = run::kMaxActivations + 3;
  for (int press = 1; press < presses; ++press) host.PostHotkeyAt(press * 4L, Win32PumpHost::kNextChecklist);
  host.PostHotkeyAt(presses * 4L + 10, Win32PumpHost::kNextItem);
  host.CloseAt(presses * 4L + 400);

  host.Press(Win32PumpHost::kNextChecklist);

  EXPECT_EQ(host.titles.size(), static_cast<std::size_t>(presses));
  EXPECT_EQ(host.titles.back(), std::string(catalogue::PhaseTitles[(presses - 1) % 13]));
  EXPECT_EQ(host.played.size(), static_cast<std::size_t>(presses + 1));
  EXPECT_EQ(host.maxActivationDepth, run::kMaxActivations);
  EXPECT_EQ(host.silentAborts, presses);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.badFrees, 0);
  EXPECT_EQ(run.ActivationDepth(), 0);
  const auto bytesPerLevel = (host.stackTop - host.stackLow) / (run::kMaxActivations - 1);
  RecordProperty("StackBytesPerActivation", static_cast<int>(bytesPerLevel));
  std::printf("stack per nested activation: %u bytes\n", static_cast<unsigned>(bytesPerLevel));
}

}  // namespace
}  // namespace run
