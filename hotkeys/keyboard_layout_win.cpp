#include "hotkeys/keyboard_layout_win.h"

#include <windows.h>

namespace hotkeys {

std::string Win32KeyboardLayout::KeyName(std::uint8_t virtualKey) const {
  const UINT scanCode = ::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  if (scanCode == 0) return {};
  char name[64];
  // GetKeyNameTextA takes the scan code where a key message's lParam has it.
  const int length = ::GetKeyNameTextA(static_cast<LONG>(scanCode << 16), name, sizeof name);
  return length > 0 ? std::string(name, static_cast<std::size_t>(length)) : std::string();
}

bool Win32KeyboardLayout::SameText(std::string_view a, std::string_view b) const {
  if (a.empty() || b.empty()) return a.empty() && b.empty();  // no null pointers for the call
  return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace hotkeys
