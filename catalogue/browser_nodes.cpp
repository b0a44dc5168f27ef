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

std::vector<ChecklistNode> StandardChecklistNodes(
    const std::function<bool(std::string_view folder)>& phaseFolderExists) {
  std::vector<ChecklistNode> nodes;
  for (std::size_t k = 0; k < PhaseFolders.size(); ++k)
    if (phaseFolderExists(PhaseFolders[k])) nodes.push_back({std::string(PhaseFolders[k]), k});
  return nodes;
}

}  // namespace catalogue
