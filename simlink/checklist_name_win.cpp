#include <windows.h>

#include "simlink/checklist_name.h"
#include "simlink/sim_link.h"

namespace simlink {

namespace {

// The program's text is in the system's code page (the "A" functions), and
// that cannot change while the program runs.
std::size_t SystemCodePageCharacter(unsigned char first) noexcept {
  static const bool utf8 = GetACP() == CP_UTF8;
  if (utf8) return Utf8Character(first);
  return IsDBCSLeadByteEx(CP_ACP, first) ? 2 : 1;
}

}  // namespace

SimLinkCode SendChecklistName(std::string_view title) noexcept {
  ChecklistNameBuffer buffer;
  const std::uint32_t length = FillChecklistName(title, buffer, SystemCodePageCharacter);
  const std::uint16_t control = kMessageControlShow;
  // Each step runs whatever the one before returned: with the link closed all
  // three simply fail, and a failed send leaves the queue empty.
  SimLinkCode code = SimLinkCode::kOk;
  SimLinkWrite(kMessageTextOffset, length, buffer.data(), code);
  SimLinkWrite(kMessageControlOffset, sizeof control, &control, code);
  SimLinkProcess(code);
  return code;
}

}  // namespace simlink
