#include "simlink/checklist_name.h"

#include <algorithm>

namespace simlink {

std::size_t SingleByteCharacter(unsigned char) noexcept { return 1; }

std::size_t Utf8Character(unsigned char first) noexcept {
  if (first >= 0xF0 && first <= 0xF7) return 4;
  if (first >= 0xE0) return first <= 0xEF ? 3 : 1;
  if (first >= 0xC0) return 2;
  return 1;  // a single byte, or a stray continuation byte
}

std::size_t CharacterBoundaryCut(std::string_view text, std::size_t limit, CharacterLength length) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t step = std::clamp<std::size_t>(length(static_cast<unsigned char>(text[at])), 1, text.size() - at);
    if (step > limit - at) break;
    at += step;
  }
  return at;
}

std::uint32_t FillChecklistName(std::string_view title, ChecklistNameBuffer& buffer,
                                CharacterLength characterLength) noexcept {
  buffer.fill('\0');
  const std::size_t length = CharacterBoundaryCut(title, kMaxChecklistNameLength, characterLength);
  std::copy_n(title.data(), length, buffer.data());
  return static_cast<std::uint32_t>(length + 1);
}

}  // namespace simlink
