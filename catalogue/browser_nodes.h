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

// A checklist node: its label, and the run position a click on it chooses
// (may exceed kLastRunPosition).
struct ChecklistNode {
  std::string label;
  std::size_t runPosition = 0;
  friend bool operator==(const ChecklistNode&, const ChecklistNode&) = default;
};

// A custom aircraft: one node per line of its checklists.txt, empty lines
// included, labelled with the line's title (field 2). Its run position is its
// place, the line number, whatever the title: a checklist titled like a phase
// folder ("taxi") is still the line it stands on.
std::vector<ChecklistNode> CustomChecklistNodes(const std::vector<std::string>& lines);

// A standard aircraft: one node per phase whose folder exists, in table order,
// labelled with the folder name. Its run position is the phase's index in the
// table, not its place among the nodes.
std::vector<ChecklistNode> StandardChecklistNodes(
    const std::function<bool(std::string_view folder)>& phaseFolderExists);

// The highest run position there is (it is 8 bits wide).
inline constexpr std::size_t kLastRunPosition = 255;

}  // namespace catalogue
