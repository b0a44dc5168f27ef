#include "simlink/checklist_name.h"

#include <algorithm>

namespace simlink {

std::uint32_t FillChecklistName(std::string_view title, ChecklistNameBuffer& buffer) noexcept {
  buffer.fill('\0');
  const std::size_t length = std::min(title.size(), kMaxChecklistNameLength);
  std::copy_n(title.data(), length, buffer.data());
  return static_cast<std::uint32_t>(length + 1);
}

}  // namespace simlink
