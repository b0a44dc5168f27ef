#include "simlink/checklist_name.h"
#include "simlink/sim_link.h"

namespace simlink {

void SendChecklistName(std::string_view title) noexcept {
  ChecklistNameBuffer buffer;
  const std::uint32_t length = FillChecklistName(title, buffer);
  const std::uint16_t control = kMessageControlShow;
  // Each step runs whatever the one before returned: with the link closed all
  // three simply fail, and a failed send leaves the queue empty.
  SimLinkCode code = SimLinkCode::kOk;
  SimLinkWrite(kMessageTextOffset, length, buffer.data(), code);
  SimLinkWrite(kMessageControlOffset, sizeof control, &control, code);
  SimLinkProcess(code);
}

}  // namespace simlink
