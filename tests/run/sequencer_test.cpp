// The hotkey sequencer: which checklist each next-checklist press starts, the
// double press of the next-item key and its hold-back, and the 8-bit run
// position. The checklists run on the real player against the scripted host.

#include <gtest/gtest.h>

#include "catalogue/phases.h"
#include "run/checklist_run.h"
#include "tests/run/scripted_host.h"

namespace run {
namespace {

using Texts = std::vector<std::string>;

class SequencerTest : public ::testing::Test, protected RunFixture {
 protected:
  Texts Titles() const {
    Texts titles;
    for (const auto& entry : host.log) {
      if (entry.rfind("title ", 0) == 0) titles.push_back(entry.substr(6));
    }
    return titles;
  }
};

TEST_F(SequencerTest, StandardAircraftWalksAllThirteenPhasesInOrderThenStartsAgain) {
  for (const auto folder : catalogue::PhaseFolders) host.AddChecklist("A320", std::string(folder), {"0.ogg"});
  for (long press = 2; press <= 14; ++press) host.NextChecklistAt(press * 100);
  host.CloseAt(1600);

  host.Dispatch(kNextChecklist);

  Texts expected(catalogue::PhaseTitles.begin(), catalogue::PhaseTitles.end());
  expected.push_back(std::string(catalogue::PhaseTitles[0]));
  EXPECT_EQ(Titles(), expected);
  ASSERT_EQ(host.plays.size(), 14u);
  EXPECT_EQ(host.plays[7].item, "A320\\descent\\0.ogg") << "folder and title differ in wording";
  EXPECT_EQ(host.plays[13].item, "A320\\receiving aircraft\\0.ogg");
  EXPECT_EQ(state.RunPosition, 1);
}

TEST_F(SequencerTest, MissingPhasesArePassedOverAndAPressPastTheLastStartsNothing) {
  host.AddChecklist("A320", "before start", {"0.ogg"});
  host.AddChecklist("A320", "taxi", {"0.ogg", "1.ogg"});
  host.NextChecklistAt(100);  // taxi
  host.NextChecklistAt(300);  // nothing: the running taxi checklist plays its next item
  host.NextChecklistAt(500);  // before start again
  host.CloseAt(700);

  host.Dispatch(kNextChecklist);

  EXPECT_EQ(Titles(), (Texts{"Before Engine start", "Taxi checklist", "Before Engine start"}));
  EXPECT_EQ(host.Items(), (Texts{"A320\\before start\\0.ogg", "A320\\taxi\\0.ogg", "A320\\taxi\\1.ogg",
                                 "A320\\before start\\0.ogg"}));
  EXPECT_EQ(host.plays[2].pass, 300) << "at once: no hold-back, no double-press test";
}

TEST_F(SequencerTest, CustomRunListStartsItsLinesInOrderAndWrapsAfterTheLast) {
  state.CustomChecklists = {"engine:Engine start", "ground\\taxi:Taxi out", "walkaround"};
  host.AddChecklist("A320", "engine", {"0.ogg"});
  host.AddChecklist("A320", "ground\\taxi", {"0.ogg"});
  host.AddChecklist("A320", "walkaround", {"0.ogg"});
  host.AddChecklist("A320", "receiving aircraft", {"0.ogg"});  // ignored: the list rules
  std::uint8_t positionWhileLastRuns = 99;
  host.NextChecklistAt(100);
  host.NextChecklistAt(200);
  host.At(250, [&] { positionWhileLastRuns = state.RunPosition; });
  host.NextChecklistAt(300);
  host.CloseAt(500);

  host.Dispatch(kNextChecklist);

  EXPECT_EQ(Titles(), (Texts{"Engine start", "Taxi out", "", "Engine start"}));
  EXPECT_EQ(host.Items(), (Texts{"A320\\engine\\0.ogg", "A320\\ground\\taxi\\0.ogg", "A320\\walkaround\\0.ogg",
                                 "A320\\engine\\0.ogg"}));
  EXPECT_EQ(positionWhileLastRuns, 0) << "starting the last line wraps the run";
  EXPECT_EQ(state.RunPosition, 1);
}

TEST_F(SequencerTest, ChangedAircraftStartsFromItsFirstChecklist) {
  host.AddChecklist("A320", "receiving aircraft", {"0.ogg"});
  host.AddChecklist("A320", "before start", {"0.ogg"});
  host.AddChecklist("B737", "receiving aircraft", {"0.ogg"});
  host.At(100, [this] {  // what the aircraft box's change does to the run
    host.aircraft = "B737";
    state.CustomChecklists.clear();
    state.RunPosition = 0;
  });
  host.NextChecklistAt(200);
  host.CloseAt(400);

  host.Dispatch(kNextChecklist);

  EXPECT_EQ(host.Items(), (Texts{"A320\\receiving aircraft\\0.ogg", "B737\\receiving aircraft\\0.ogg"}));
}

TEST_F(SequencerTest, PressThatStartsNothingOnlySetsTheFlag) {
  struct Case {
    const char* name;
    Texts runList;
    std::uint8_t runPosition;
    std::uint8_t expectedPosition;
  };
  const Case cases[] = {
      {"past the run list", {"a:A", "b:B"}, 2, 2},
      {"far past the run list", {"a:A"}, 200, 200},
      {"no phase folder at all", {}, 0, 0},
      {"beyond the phases", {}, 13, 13},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.host.AddChecklist("A320", "a", {"0.ogg"});
    f.state.CustomChecklists = c.runList;
    f.state.RunPosition = c.runPosition;

    f.host.Dispatch(kNextChecklist);

    EXPECT_EQ(f.state.NextItemFlag, 1) << c.name;
    EXPECT_EQ(f.state.RunPosition, c.expectedPosition) << c.name;
    EXPECT_TRUE(f.host.log.empty()) << c.name;
    EXPECT_EQ(f.host.silentAborts, 0) << c.name;
  }
}

TEST_F(SequencerTest, RunPositionStopsAt255WithARangeErrorAndTheFlagSet) {
  for (int line = 0; line < 300; ++line) {
    state.CustomChecklists.push_back("c" + std::to_string(line) + ":T" + std::to_string(line));
  }
  host.AddChecklist("A320", "c254", {"0.ogg", "1.ogg"});
  state.RunPosition = 254;
  host.NextChecklistAt(100);
  host.CloseAt(300);

  host.Dispatch(kNextChecklist);

  EXPECT_EQ(host.errorBoxes, (Texts{"Range check error"}));
  EXPECT_EQ(state.RunPosition, 255);
  EXPECT_EQ(Titles(), (Texts{"T254"}));
  EXPECT_EQ(host.Items(), (Texts{"A320\\c254\\0.ogg", "A320\\c254\\1.ogg"}))
      << "the refused press still steps the running checklist on";
  const forms::RangeCheckError error;
  EXPECT_STREQ(error.what(), "Range check error");
}

TEST_F(SequencerTest, HotkeyIdMatchingNeitherKeyDoesNothing) {
  host.Dispatch(0x1234);
  EXPECT_EQ(state.NextItemFlag, 0);
  EXPECT_EQ(host.passes, 0);
}

// --- the next-item key -------------------------------------------------------

// A running checklist of items 0 to 5, 10 passes each; presses at the given
// passes (1 ms each). Each case names the items heard after item 0. A double
// press replays the item heard before it, however short the hold-back's passes.
TEST_F(SequencerTest, DoublePressReplaysAndEachQuickerPressStepsOneMoreBack) {
  struct Case {
    const char* name;
    bool simConnected;
    std::vector<long> presses;
    std::vector<int> items;  // after item 0
  };
  const Case cases[] = {
      {"single press", false, {500}, {1}},
      {"two presses 100 ms apart", false, {300, 700, 1100, 1200}, {1, 2, 2}},
      {"three presses 100 ms apart", false, {300, 700, 1100, 1200, 1300}, {1, 2, 1}},
      {"presses 301 ms apart", false, {300, 601}, {1, 2}},
      {"presses 299 ms apart", false, {300, 599}, {0}},
      {"presses 150 ms apart", false, {300, 450}, {0}},
      {"presses 250 ms apart", false, {300, 550}, {0}},
      {"connected: presses 35 ms apart", true, {300, 335}, {0}},
      {"connected: presses 150 ms apart", true, {300, 450}, {0}},
      {"connected: presses 250 ms apart", true, {300, 550}, {0}},
      {"connected: presses 301 ms apart", true, {300, 601}, {1, 2}},
  };
  for (const Case& c : cases) {
    RunFixture f;
    std::vector<std::string> files;
    for (int item = 0; item <= 5; ++item) files.push_back(std::to_string(item) + ".ogg");
    f.host.AddChecklist("A320", "receiving aircraft", files);
    f.host.defaultItemLength = 10;
    f.state.SimConnected = c.simConnected;
    for (long pass : c.presses) f.host.NextItemAt(pass);
    f.host.CloseAt(c.presses.back() + 1000);

    f.host.Dispatch(kNextChecklist);

    Texts expected{"A320\\receiving aircraft\\0.ogg"};
    for (int item : c.items) expected.push_back("A320\\receiving aircraft\\" + std::to_string(item) + ".ogg");
    EXPECT_EQ(f.host.Items(), expected) << c.name;
  }
}

// The pass counts stay; the press is also held until the double-press window
// since its start has passed. With 1 ms passes the window is the longer, with
// the system's default 15.6 ms timer the passes are.
TEST_F(SequencerTest, HoldBackLastsItsPassesAndAtLeastTheDoublePressWindow) {
  struct Case {
    std::uint32_t msPerPass;
    bool connected;
    long passes;
  };
  const Case cases[] = {
      {1, false, 300}, {1, true, 300}, {3, false, 151}, {3, true, 100}, {16, false, 151}, {16, true, 31},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.host.AddChecklist("A320", "receiving aircraft", {"0.ogg", "1.ogg"});
    f.host.msPerSleep = c.msPerPass;
    f.state.SimConnected = c.connected;
    f.host.NextItemAt(100);
    f.host.CloseAt(800);

    f.host.Dispatch(kNextChecklist);

    ASSERT_EQ(f.host.plays.size(), 2u);
    EXPECT_EQ(f.host.plays[1].pass, 100 + c.passes) << c.msPerPass << " ms a pass, connected " << c.connected;
  }
}

// Two presses at the top level, the second `distance` ms after the first one's
// start, with ItemNumber at 5 in between.
TEST_F(SequencerTest, DoublePressWindowIsMeasuredModuloTheTickCountsWrap) {
  struct Case {
    const char* name;
    std::uint32_t firstTick;
    std::uint32_t distance;
    std::int32_t expectedItem;
  };
  const Case cases[] = {
      {"200 ms", 5'000, 200, 4},
      {"299 ms", 5'000, 299, 4},
      {"300 ms", 5'000, 300, 5},
      {"ten seconds", 5'000, 10'000, 5},
      {"24 days", 5'000, 0x7FFF'FFFFu, 5},
      {"just short of the wrap period", 5'000, 0xFFFF'F000u, 5},
      {"200 ms across the wrap", 0xFFFF'FF00u, 200, 4},
      {"first press on tick 0", 0, 200, 4},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.host.now = c.firstTick;
    f.host.Dispatch(kNextItem);
    f.state.ItemNumber = 5;
    f.host.now = c.firstTick + c.distance;
    f.host.Dispatch(kNextItem);
    EXPECT_EQ(f.state.ItemNumber, c.expectedItem) << c.name;
  }
}

TEST_F(SequencerTest, NextItemWithoutARunningChecklistIsSilentAndTheNextChecklistStartsAtItsFirst) {
  host.AddChecklist("A320", "receiving aircraft", {"0.ogg", "1.ogg"});
  state.ItemNumber = 7;

  host.Dispatch(kNextItem);
  EXPECT_TRUE(host.plays.empty());
  EXPECT_EQ(host.passes, kHoldBackPasses);

  host.CloseAt(host.passes + 100);
  host.Dispatch(kNextChecklist);
  EXPECT_EQ(host.Items(), (Texts{"A320\\receiving aircraft\\0.ogg"}));
}

TEST_F(SequencerTest, HeldKeyRepeatingFasterThanTheHoldBackNestsNoDeeperThanTheBound) {
  host.AddChecklist("A320", "receiving aircraft", {"0.ogg", "1.ogg", "2.ogg"});
  for (long pass = 100; pass <= 1000; pass += 30) host.NextItemAt(pass);  // keyboard repeat
  host.NextItemAt(3000);
  host.CloseAt(3500);

  host.Dispatch(kNextChecklist);

  EXPECT_EQ(host.maxHoldBackDepth, kMaxNestedHoldBacks);
  EXPECT_EQ(run.HoldBackDepth(), 0);
  ASSERT_GE(host.plays.size(), 2u);
  EXPECT_EQ(host.plays.back().pass, 3000 + kHoldBackPasses) << "the run answers as before";
}

// A next-item press whose hold-back a next-checklist press interrupts stays
// suspended beneath the newer checklist for as long as that one runs. Only the
// hold-backs above the newest checklist count towards the bound: however many
// lie beneath, a press in the newest checklist is held back as ever.
TEST_F(SequencerTest, HoldBacksSuspendedBeneathANewerChecklistDoNotCountTowardsTheBound) {
  for (const auto folder : catalogue::PhaseFolders) host.AddChecklist("A320", std::string(folder), {"0.ogg", "1.ogg"});
  long pass = 100;
  for (int cycle = 0; cycle <= kMaxNestedHoldBacks; ++cycle, pass += 400) {
    host.NextItemAt(pass);
    host.NextChecklistAt(pass + 50);
  }
  host.NextItemAt(pass);
  host.CloseAt(pass + 1000);

  host.Dispatch(kNextChecklist);

  ASSERT_FALSE(host.plays.empty());
  EXPECT_EQ(host.plays.size(), static_cast<std::size_t>(kMaxNestedHoldBacks + 3));
  const std::string newest(catalogue::PhaseFolders[kMaxNestedHoldBacks + 1]);
  EXPECT_EQ(host.plays.back().item, "A320\\" + newest + "\\1.ogg");
  EXPECT_EQ(host.plays.back().pass, pass + kHoldBackPasses) << "held back like the first press of the session";
  EXPECT_EQ(run.HoldBackDepth(), 0);
}

}  // namespace
}  // namespace run
