#pragma once
// The two hotkey ids of the main window. Each holds the value of a global atom
// (0 until registration sets it); WM_HOTKEY carries it as its WParam. Portable.

#include <cstdint>

namespace hotkeys {

struct HotkeyIds {
  std::int32_t NextItemHotkeyId = 0;       // atom "Hotkey1", key2
  std::int32_t NextChecklistHotkeyId = 0;  // atom "Hotkey3", key1
};

}  // namespace hotkeys
