#include "catalogue/browser_nodes.h"

#include "catalogue/fields.h"
#include "catalogue/phases.h"

namespace catalogue {

std::vector<ChecklistNode> CustomChecklistNodes(const std::vector<std::string>& lines) {
  std::vector<ChecklistNode> nodes;
  nodes.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) nodes.push_back({GetField(lines[i], ':', 2), i});
  return nodes;
}

std::vector<ChecklistNode> StandardChecklistNodes(const std::function<bool(std::string_view folder)>& phaseFolderExists) {
  std::vector<ChecklistNode> nodes;
  for (const std::string_view folder : PhaseFolders)
    if (phaseFolderExists(folder)) nodes.push_back({std::string(folder), nodes.size()});
  return nodes;
}

std::size_t RunPositionOfNode(std::string_view label, std::size_t place) {
  for (std::size_t k = 0; k < PhaseFolders.size(); ++k)
    if (PhaseFolders[k] == label) return k;
  return place;
}

}  // namespace catalogue
