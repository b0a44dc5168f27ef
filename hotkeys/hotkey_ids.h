#pragma once
// The hotkey ids of the main window. Each holds the value of a global atom (0
// until registration sets it); WM_HOTKEY carries it as its WParam. The first
// two keys are always asked for; the other two are optional. Portable.

#include <cstdint>

namespace hotkeys {

struct HotkeyIds {
  std::int32_t NextItemHotkeyId = 0;       // atom "Hotkey1", key2
  std::int32_t NextChecklistHotkeyId = 0;  // atom "Hotkey3", key1
  std::int32_t PreviousItemHotkeyId = 0;   // atom "Hotkey5", key3 (optional)
  std::int32_t StopHotkeyId = 0;           // atom "Hotkey7", key4 (optional)
};

}  // namespace hotkeys
