// The browser's node rules: which checklist nodes an aircraft gets and which
// run position a click on one chooses.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/browser_nodes.h"

namespace catalogue {
namespace {

TEST(BrowserNodes, CustomAircraftGetsOneNodePerLineLabelledWithItsTitle) {
  const std::vector<std::string> lines = {"f1:First", "", "only folder", "f4:Title:ignored", " f5 : spaced ", "::"};
  const std::vector<ChecklistNode> want = {
      {"First", 0}, {"", 1}, {"", 2}, {"Title", 3}, {" spaced ", 4}, {"", 5},
  };
  EXPECT_EQ(CustomChecklistNodes(lines), want);
  EXPECT_TRUE(CustomChecklistNodes({}).empty());
}

TEST(BrowserNodes, StandardAircraftGetsItsExistingPhasesInTableOrder) {
  const std::set<std::string> present = {"termination", "taxi", "after takeoff", "Cruise", "misc"};
  const auto nodes = StandardChecklistNodes([&](std::string_view folder) { return present.count(std::string(folder)) > 0; });
  const std::vector<ChecklistNode> want = {{"taxi", 0}, {"after takeoff", 1}, {"termination", 2}};
  EXPECT_EQ(nodes, want);
  EXPECT_TRUE(StandardChecklistNodes([](std::string_view) { return false; }).empty());
  EXPECT_EQ(StandardChecklistNodes([](std::string_view) { return true; }).size(), 13u);
}

TEST(BrowserNodes, RunPositionIsThePhaseIndexForAPhaseFolderNameElseThePlace) {
  struct Case {
    const char* label;
    std::size_t place, want;
  };
  const Case cases[] = {
      {"receiving aircraft", 7, 0}, {"taxi", 0, 3},   {"after takeoff", 1, 5}, {"termination", 2, 12},
      {"Taxi", 4, 4},               {"taxi ", 4, 4},  {"", 9, 9},              {"Before Engine start", 2, 2},
      {"before start", 300, 1},     {"Custom", 255, 255}, {"Custom", 256, 256},
  };
  for (const Case& c : cases) EXPECT_EQ(RunPositionOfNode(c.label, c.place), c.want) << '"' << c.label << '"';
}

}  // namespace
}  // namespace catalogue
