// Which presses of a hotkey count: one per physical press, however long the key
// is held, and however late the queued repeats are handled.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hotkeys/repeat_filter.h"

namespace hotkeys {
namespace {

using hotkeys::RepeatFilter;

struct Step {
  enum Kind { Press, Up, Down } kind;
  std::uint32_t tick;
  bool counts = false;  // for a press
  std::uint32_t id = 1;
};
Step P(std::uint32_t tick, bool counts, std::uint32_t id = 1) { return {Step::Press, tick, counts, id}; }
Step U(std::uint32_t tick, std::uint32_t id = 1) { return {Step::Up, tick, false, id}; }
Step D(std::uint32_t tick, std::uint32_t id = 1) { return {Step::Down, tick, false, id}; }

// The keyboard's repeats of a key held from `from` on: one press every 33 ms,
// each looked at (down) right after, up to `to`.
std::vector<Step> Repeats(std::uint32_t from, std::uint32_t to) {
  std::vector<Step> steps;
  for (std::uint32_t tick = from; tick <= to; tick += 33) {
    steps.push_back(P(tick, false));
    steps.push_back(D(tick + 1));
  }
  return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RepeatFilterTest, OnePhysicalPressCountsOnce) {
  const std::uint32_t wrap = 0xFFFF'FFF0u;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a first press", {P(0, true)}},
      {"a key held 1.5 s, repeating", Join({{P(0, true), D(1)}, Repeats(500, 1500), {U(1510), P(1600, true)}})},
      {"a double press 80 ms apart, the key let go between", {P(0, true), D(1), D(11), D(21), U(41), P(80, true)}},
      {"repeats handled after the key was let go, late",
       {P(0, true), U(2000), P(33, false), P(66, false), P(99, false), P(2100, true)}},
      {"a key held with the system's no-repeat flag honoured",
       {P(0, true), D(10), D(1000), D(1500), P(1501, false), D(1502), D(3000), P(3001, false), D(3010), D(4502),
        P(4600, true)}},
      {"two hotkeys, each on its own",
       {P(0, true, 1), D(1, 1), P(10, true, 2), P(20, false, 1), U(30, 2), P(40, true, 2)}},
      {"the tick count wrapping between", {P(wrap, true), D(wrap + 1), U(5), P(10, true)}},
  };
  for (const Case& c : cases) {
    RepeatFilter filter;
    int index = 0;
    for (const Step& step : c.steps) {
      if (step.kind == Step::Press) {
        EXPECT_EQ(filter.Press(step.id, step.tick), step.counts) << c.name << ", step " << index;
      } else {
        filter.KeySeen(step.id, step.kind == Step::Down, step.tick);
      }
      ++index;
    }
  }
}

TEST(RepeatFilterTest, OnlyHotkeysWaitingForTheirKeyAreWatched) {
  RepeatFilter filter;
  EXPECT_TRUE(filter.Watched().empty());
  filter.Press(7, 100);
  filter.Press(9, 100);
  EXPECT_EQ(filter.Watched(), (std::vector<std::uint32_t>{7, 9}));
  filter.KeySeen(7, false, 120);
  filter.KeySeen(9, true, 120);
  EXPECT_EQ(filter.Watched(), (std::vector<std::uint32_t>{9}));
  filter.KeySeen(9, true, 100 + RepeatFilter::kUnseenReleaseMs + 1);
  EXPECT_TRUE(filter.Watched().empty()) << "a release that went unseen";
  filter.Press(9, 5000);
  filter.Clear();
  EXPECT_TRUE(filter.Watched().empty());
  EXPECT_TRUE(filter.Press(9, 5010)) << "forgotten";
}

}  // namespace
}  // namespace hotkeys
