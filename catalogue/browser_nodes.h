#pragma once
// The rules of the checklist browser's tree that need no window: which
// checklist nodes an aircraft has, and which run position a click on one of
// them chooses. Portable; pure functions.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// A checklist node: its label and its place among its siblings, from 0.
struct ChecklistNode {
  std::string label;
  std::size_t place = 0;
  friend bool operator==(const ChecklistNode&, const ChecklistNode&) = default;
};

// A custom aircraft: one node per line of its checklists.txt, empty lines
// included, labelled with the line's title (field 2); the place is the line number.
std::vector<ChecklistNode> CustomChecklistNodes(const std::vector<std::string>& lines);

// A standard aircraft: one node per phase whose folder exists, in table order,
// labelled with the folder name.
std::vector<ChecklistNode> StandardChecklistNodes(const std::function<bool(std::string_view folder)>& phaseFolderExists);

// The highest run position there is (it is 8 bits wide).
inline constexpr std::size_t kLastRunPosition = 255;

// The run position a click on a checklist node chooses: the phase's index
// when the label is exactly one of the phase folder names (case counts),
// otherwise the node's place. May exceed kLastRunPosition.
std::size_t RunPositionOfNode(std::string_view label, std::size_t place);

}  // namespace catalogue
