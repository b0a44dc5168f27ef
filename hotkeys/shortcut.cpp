#include "hotkeys/shortcut.h"

#include <array>
#include <cstdio>

namespace hotkeys {

namespace {

// Codes tried when reading a key name, in this order.
constexpr unsigned kFirstReadCode = 8;
constexpr unsigned kLastReadCode = 597;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The modifier prefixes are plain ASCII: fold only ASCII letters, so no locale
// (a Turkish one, say) can make "SHIFT+" differ from "shift+".
bool StripPrefix(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// The fixed part of the key-name table; nullptr where the layout names the key.
const char* TableName(std::uint8_t code, char (&buffer)[4]) {
  static constexpr const char* kFromSpace[] = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
  switch (code) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 45: return "Ins";
    case 46: return "Del";
    default: break;
  }
  if (code >= 32 && code <= 40) return kFromSpace[code - 32];
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    buffer[0] = static_cast<char>(code);
    buffer[1] = '\0';
    return buffer;
  }
  if (code >= 96 && code <= 105) {  // keypad digits read as the plain digits
    buffer[0] = static_cast<char>(code - 48);
    buffer[1] = '\0';
    return buffer;
  }
  if (code >= 112 && code <= 135) {  // F1 to F24
    std::snprintf(buffer, sizeof buffer, "F%u", static_cast<unsigned>(code - 111));
    return buffer;
  }
  return nullptr;
}

}  // namespace

HotKey ShortCutToHotKey(ShortCut shortCut) {
  HotKey hotKey;
  hotKey.virtualKey = static_cast<std::uint16_t>(shortCut & kKeyMask);
  if (shortCut & kShiftBit) hotKey.modifiers |= kModShift;
  if (shortCut & kAltBit) hotKey.modifiers |= kModAlt;
  if (shortCut & kCtrlBit) hotKey.modifiers |= kModControl;
  return hotKey;
}

std::string KeyName(unsigned virtualKey, const KeyboardLayout& layout) {
  const auto code = static_cast<std::uint8_t>(virtualKey & 0xFF);
  char buffer[4];
  if (const char* name = TableName(code, buffer)) return name;
  if (code == 0) return {};  // not a key: no layout is asked
  return layout.KeyName(code);
}

std::string ShortCutToText(ShortCut shortCut, const KeyboardLayout& layout) {
  const std::string name = KeyName(shortCut & kKeyMask, layout);
  if (name.empty()) return {};
  std::string text;
  if (shortCut & kShiftBit) text += "Shift+";
  if (shortCut & kCtrlBit) text += "Ctrl+";
  if (shortCut & kAltBit) text += "Alt+";
  return text + name;
}

ShortCut TextToShortCut(std::string_view text, const KeyboardLayout& layout) {
  // A repeated prefix sets its bit once: "Shift+Shift+A" is Shift+A, and never
  // carries into the next modifier's bit.
  ShortCut modifiers = 0;
  for (;;) {
    if (StripPrefix(text, "Shift+")) {
      modifiers |= kShiftBit;
    } else if (StripPrefix(text, "^") || StripPrefix(text, "Ctrl+")) {
      modifiers |= kCtrlBit;
    } else if (StripPrefix(text, "Alt+")) {
      modifiers |= kAltBit;
    } else {
      break;
    }
  }
  if (text.empty()) return 0;

  // Codes above 255 are named by their low 8 bits, so each distinct name is
  // formed (and the layout asked) only once.
  std::array<std::string, 256> names;
  std::array<bool, 256> named{};
  for (unsigned code = kFirstReadCode; code <= kLastReadCode; ++code) {
    const unsigned low = code & 0xFF;
    if (!named[low]) {
      names[low] = KeyName(low, layout);
      named[low] = true;
    }
    if (!names[low].empty() && layout.SameText(names[low], text)) {
      return static_cast<ShortCut>(modifiers | code);
    }
  }
  return 0;
}

}  // namespace hotkeys
