#pragma once
// The system's hotkey-entry control (msctls_hotkey32). It takes any key, with
// or without Shift, Ctrl and Alt, and hands its value over as a shortcut value:
// the virtual-key code in bits 0 to 12, Shift 0x2000, Ctrl 0x4000, Alt 0x8000,
// 0 for no shortcut. GUI thread only.

#include <cstdint>

#include "forms/window.h"

namespace forms {

class HotkeyEdit : public Control {
 public:
  // Starts with no shortcut and with no rules: no combination is refused or
  // rewritten by the control.
  void Create(Window& parent, Form& form, const Place& place);
  std::uint16_t ShortCut() const;
  // Only the low 8 bits of the key code reach the control.
  void SetShortCut(std::uint16_t shortCut);
};

// The control's own value (HKM_GETHOTKEY: key code in the low byte, HOTKEYF_*
// flags in the high byte) and the shortcut value, both ways.
std::uint16_t HotkeyValueToShortCut(WORD value);
WORD ShortCutToHotkeyValue(std::uint16_t shortCut);

}  // namespace forms
