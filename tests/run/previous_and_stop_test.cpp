// The previous-item and stop keys, on the real player against the scripted
// host: what each press plays or silences, when, and where the next-item key
// goes on afterwards. Each case is a script of presses at chosen passes (1 ms
// each) in a running checklist whose items sound for 10 passes unless a case
// makes one longer.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "run/checklist_run.h"
#include "tests/run/scripted_host.h"

namespace run {
namespace {

using Texts = std::vector<std::string>;

const std::string kFirst = "A320\\receiving aircraft\\";
const std::string kSecond = "A320\\before start\\";

struct Press {
  long pass;
  char key;  // 'N' next item, 'P' previous item, 'S' stop, 'C' next checklist
};

struct Case {
  const char* name;
  Texts files;                          // items of the running checklist
  std::map<std::string, long> lengths;  // item file -> passes it sounds
  std::vector<Press> presses;           // after the checklist started at pass 1
  Texts heard;                          // item numbers in the order started; " cut" when silenced
  long startsAt = 0;                    // a press whose item starts in its pass or the next
};

const Texts kSixItems{"0.ogg", "1.ogg", "2.ogg", "3.ogg", "4.ogg", "5.ogg"};

void Script(RunFixture& f, const std::vector<Press>& presses) {
  for (const Press& press : presses) {
    switch (press.key) {
      case 'N': f.host.NextItemAt(press.pass); break;
      case 'P': f.host.PreviousItemAt(press.pass); break;
      case 'S': f.host.StopAt(press.pass); break;
      case 'C': f.host.NextChecklistAt(press.pass); break;
    }
  }
  f.host.CloseAt(presses.back().pass + 1500);
}

// "2" for the first checklist's item 2.ogg, "second 0" for the second's 0.ogg;
// " cut" when its stream was freed while it still sounded.
Texts Heard(const ScriptedHost& host) {
  Texts heard;
  for (const auto& play : host.plays) {
    std::string item = play.item;
    if (item.rfind(kFirst, 0) == 0) item = item.substr(kFirst.size());
    if (item.rfind(kSecond, 0) == 0) item = "second " + item.substr(kSecond.size());
    item = item.substr(0, item.find('.'));
    for (const auto& cut : host.cuts) {
      if (cut.stream == play.stream) item += " cut";
    }
    heard.push_back(item);
  }
  return heard;
}

void RunCase(const Case& c) {
  RunFixture f;
  f.host.AddChecklist("A320", "receiving aircraft", c.files);
  for (const auto& [file, length] : c.lengths) f.host.itemLengths[f.host.Checklist(kFirst + file)] = length;
  f.host.defaultItemLength = 10;
  Script(f, c.presses);

  f.host.Dispatch(kNextChecklist);

  EXPECT_EQ(Heard(f.host), c.heard) << c.name;
  if (c.startsAt != 0) {
    bool found = false;
    // The pass of the press, or the one after it when the press cut an item
    // the player was waiting on: 1 ms.
    for (const auto& play : f.host.plays) found = found || (play.pass - c.startsAt == 0 || play.pass - c.startsAt == 1);
    EXPECT_TRUE(found) << c.name << ": nothing started within a pass of the press at " << c.startsAt;
  }
  EXPECT_EQ(f.host.UnfreedStreams(), 0) << c.name;
  EXPECT_EQ(f.host.badFrees, 0) << c.name;
  EXPECT_EQ(f.run.HoldBackDepth(), 0) << c.name;
}

// The item before the one last played: the item last found by a lookup, which
// is the one a missing number played again. Stepping back is "now": a sounding
// item is cut, and a next-item press still held back does nothing more.
TEST(PreviousItemTest, PlaysTheItemBeforeTheOneLastPlayedAtOnce) {
  const Case cases[] = {
      {"after two items: the item before, at once",
       kSixItems,
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'P'}},
       {"0", "1", "2", "1"},
       1200},
      {"at the first item: it again", kSixItems, {}, {{400, 'P'}}, {"0", "0"}, 400},
      {"twice: two back",
       kSixItems,
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'N'}, {1600, 'P'}, {2000, 'P'}},
       {"0", "1", "2", "3", "2", "1"}},
      {"then the next-item key goes on from there",
       kSixItems,
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'P'}, {1600, 'N'}, {2000, 'N'}},
       {"0", "1", "2", "1", "2", "3"}},
      {"over a missing number to the item before it",
       {"0.ogg", "1.ogg", "3.ogg"},
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'N'}, {1600, 'P'}, {2000, 'N'}, {2400, 'N'}},
       {"0", "1", "1", "3", "1", "1", "3"}},
      {"after a missing number played the last found again",
       {"0.ogg", "1.ogg", "3.ogg"},
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'P'}},
       {"0", "1", "1", "0"}},
      {"after a double press",
       kSixItems,
       {},
       {{400, 'N'}, {800, 'N'}, {1200, 'N'}, {1300, 'N'}, {2000, 'P'}},
       {"0", "1", "2", "2", "1"}},
      {"while an item sounds: it is cut and the item before starts at once",
       kSixItems,
       {{"2.ogg", 1000}},
       {{400, 'N'}, {800, 'N'}, {1300, 'P'}},
       {"0", "1", "2 cut", "1"},
       1300},
      {"inside a next press's hold-back: at once, and that press plays nothing more",
       kSixItems,
       {},
       {{400, 'N'}, {1200, 'N'}, {1250, 'P'}},
       {"0", "1", "0"},
       1250},
      {"a next press just after it is not the second of a double press",
       kSixItems,
       {},
       {{400, 'N'}, {1200, 'N'}, {1300, 'P'}, {1400, 'N'}},
       {"0", "1", "0", "1"}},
  };
  for (const Case& c : cases) RunCase(c);
}

// The look for the item before stays within kPreviousItemReach numbers, so a
// press never holds the GUI thread long; past them the item plays again.
TEST(PreviousItemTest, LooksNoFurtherThanItsReachBelowTheItemLastPlayed) {
  struct GapCase {
    std::int32_t last;  // the item after the gap; 0.ogg is the only one below it
    std::int32_t heard;
  };
  const std::int32_t reach = run::kPreviousItemReach;
  const GapCase cases[] = {{reach, 0}, {reach + 1, reach + 1}};
  for (const GapCase& c : cases) {
    RunFixture f;
    f.host.AddChecklist("A320", "receiving aircraft", {"0.ogg", std::to_string(c.last) + ".ogg"});
    f.host.At(100, [&f, &c] { f.state.ItemNumber = c.last; });
    Script(f, {{200, 'N'}, {800, 'P'}});
    long looksBefore = 0;
    f.host.At(799, [&f, &looksBefore] { looksBefore = f.host.fileLooks; });
    long looksAfter = 0;
    f.host.At(801, [&f, &looksAfter] { looksAfter = f.host.fileLooks; });

    f.host.Dispatch(kNextChecklist);

    const Texts heard = Heard(f.host);
    ASSERT_EQ(heard.size(), 3u) << c.last;
    EXPECT_EQ(heard[1], std::to_string(c.last));
    EXPECT_EQ(heard[2], std::to_string(c.heard)) << "previous from " << c.last;
    // The look, the lookup of what it plays, and the checks of the current file.
    EXPECT_LE(looksAfter - looksBefore, 3 * run::kPreviousItemReach + 3 + 2) << c.last;
  }
}

// Stop silences what sounds and drops a next-item press that has not played
// its item yet; the item number stays, so the next-item key goes on after the
// item stopped.
TEST(StopTest, SilencesAtOnceAndTheRunKeepsItsPlace) {
  const Case cases[] = {
      {"while an item sounds: silenced, and the next-item key plays the one after it",
       kSixItems,
       {{"1.ogg", 1000}},
       {{400, 'N'}, {900, 'S'}, {1400, 'N'}},
       {"0", "1 cut", "2"}},
      {"with nothing sounding: nothing changes",
       kSixItems,
       {},
       {{400, 'N'}, {1000, 'S'}, {1400, 'N'}},
       {"0", "1", "2"}},
      {"a next press made while the item sounded plays nothing after it",
       kSixItems,
       {{"1.ogg", 1000}},
       {{400, 'N'}, {900, 'N'}, {1300, 'S'}, {1800, 'N'}},
       {"0", "1 cut", "2"}},
      {"a next press still held back plays nothing",
       kSixItems,
       {{"1.ogg", 1000}},
       {{400, 'N'}, {900, 'N'}, {1000, 'S'}, {1500, 'N'}},
       {"0", "1 cut", "2"}},
      {"a next press held back with nothing sounding plays nothing",
       kSixItems,
       {},
       {{400, 'N'}, {1000, 'N'}, {1100, 'S'}, {1600, 'N'}},
       {"0", "1", "2"}},
      {"a next press just after it is not the second of a double press",
       kSixItems,
       {},
       {{400, 'N'}, {1000, 'N'}, {1100, 'S'}, {1200, 'N'}},
       {"0", "1", "2"}},
      {"then the previous-item key: the item before the one stopped",
       kSixItems,
       {{"1.ogg", 1000}},
       {{400, 'N'}, {900, 'S'}, {1300, 'P'}},
       {"0", "1 cut", "0"},
       1300},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(StopTest, CutsTheItemAtThePressItself) {
  RunFixture f;
  f.host.AddChecklist("A320", "receiving aircraft", kSixItems);
  f.host.defaultItemLength = 1000;
  Script(f, {{300, 'S'}});

  f.host.Dispatch(kNextChecklist);

  ASSERT_EQ(f.host.cuts.size(), 1u);
  EXPECT_EQ(f.host.cuts[0].pass, 300);
  EXPECT_EQ(f.host.passes, 300 + 1500) << "the checklist waits on, silent";
}

// A newer checklist started while an item of the older one sounds: both keys
// silence that older item too, and the previous-item key steps back in the
// newer checklist, the one that runs.
TEST(PreviousAndStopTest, SilenceTheOlderChecklistsItemAndStepInTheNewest) {
  struct NestedCase {
    const char* name;
    std::vector<Press> presses;
    Texts heard;
  };
  const NestedCase cases[] = {
      {"stop", {{100, 'C'}, {200, 'S'}, {600, 'N'}}, {"0 cut", "second 0 cut", "second 1"}},
      {"previous item", {{100, 'C'}, {400, 'N'}, {800, 'P'}}, {"0 cut", "second 0", "second 1", "second 0"}},
  };
  for (const NestedCase& c : cases) {
    RunFixture f;
    f.host.AddChecklist("A320", "receiving aircraft", kSixItems);
    f.host.AddChecklist("A320", "before start", kSixItems);
    f.host.defaultItemLength = 10;
    f.host.itemLengths[f.host.Checklist(kFirst + "0.ogg")] = 1000;
    f.host.itemLengths[f.host.Checklist(kSecond + "0.ogg")] = 300;
    Script(f, c.presses);

    f.host.Dispatch(kNextChecklist);

    EXPECT_EQ(Heard(f.host), c.heard) << c.name;
    ASSERT_FALSE(f.host.cuts.empty()) << c.name;
    EXPECT_EQ(f.host.cuts.front().pass, c.presses[1].key == 'S' ? 200 : 800) << c.name;
    EXPECT_EQ(f.run.SoundingOrphans(), 0u) << c.name;
    EXPECT_EQ(f.host.UnfreedStreams(), 0) << c.name;
    EXPECT_EQ(f.host.badFrees, 0) << c.name;
  }
}

TEST(PreviousAndStopTest, WithNoChecklistRunningNeitherKeyDoesAnything) {
  RunFixture f;
  f.host.AddChecklist("A320", "receiving aircraft", kSixItems);
  f.state.ItemNumber = 3;

  f.host.Dispatch(kPreviousItem);
  f.host.Dispatch(kStop);

  EXPECT_TRUE(f.host.log.empty());
  EXPECT_EQ(f.host.passes, 0);
  EXPECT_EQ(f.state.ItemNumber, 3);
  EXPECT_EQ(f.host.silentAborts, 0);

  // The next checklist starts at its first item all the same.
  f.host.CloseAt(100);
  f.host.Dispatch(kNextChecklist);
  EXPECT_EQ(Heard(f.host), (Texts{"0"}));
}

// A key that is not set has the id 0: a hotkey message with id 0 (posted by
// some other program) is neither of them.
TEST(PreviousAndStopTest, KeysThatAreNotSetMatchNoMessage) {
  RunFixture f;
  f.host.AddChecklist("A320", "receiving aircraft", kSixItems);
  f.host.defaultItemLength = 1000;
  const hotkeys::HotkeyIds twoKeys{kIds.NextItemHotkeyId, kIds.NextChecklistHotkeyId};
  f.host.At(100, [&f, twoKeys] { f.run.HotkeyMessage(0, twoKeys); });
  f.host.CloseAt(1200);

  f.host.Dispatch(kNextChecklist);

  EXPECT_TRUE(f.host.cuts.empty());
  EXPECT_EQ(Heard(f.host), (Texts{"0"}));
}

}  // namespace
}  // namespace run
