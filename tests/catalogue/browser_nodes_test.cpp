// The browser's node rules: which checklist nodes an aircraft gets and which
// run position a click on one chooses.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/browser_nodes.h"

namespace catalogue {
namespace {

TEST(BrowserNodes, CustomAircraftNodesAreItsLinesChosenByTheirPlace) {
  // A title equal to a phase folder name is still the line it stands on.
  const std::vector<std::string> lines = {
      "f1:First", "t:taxi", "", "only folder", "f4:Title:ignored", " f5 : spaced ", "::", "r:receiving aircraft",
      "T:Taxi"};
  const std::vector<ChecklistNode> want = {
      {"First", 0}, {"taxi", 1}, {"", 2}, {"", 3}, {"Title", 4}, {" spaced ", 5}, {"", 6}, {"receiving aircraft", 7},
      {"Taxi", 8},
  };
  EXPECT_EQ(CustomChecklistNodes(lines), want);
  EXPECT_TRUE(CustomChecklistNodes({}).empty());
}

TEST(BrowserNodes, StandardAircraftNodesAreItsExistingPhasesChosenByTheirIndex) {
  const std::set<std::string> present = {"termination", "taxi", "after takeoff", "Cruise", "misc"};
  const auto nodes =
      StandardChecklistNodes([&](std::string_view folder) { return present.count(std::string(folder)) > 0; });
  const std::vector<ChecklistNode> want = {{"taxi", 3}, {"after takeoff", 5}, {"termination", 12}};
  EXPECT_EQ(nodes, want);
  EXPECT_TRUE(StandardChecklistNodes([](std::string_view) { return false; }).empty());
  const auto all = StandardChecklistNodes([](std::string_view) { return true; });
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all.front(), (ChecklistNode{"receiving aircraft", 0}));
  EXPECT_EQ(all.back(), (ChecklistNode{"termination", 12}));
}

}  // namespace
}  // namespace catalogue
