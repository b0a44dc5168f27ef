// settings.ini is a text file anyone may edit: whatever key1 or key2 holds,
// reading it must stay in bounds and give a shortcut whose text reads back as
// the same shortcut.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hotkeys/shortcut.h"

namespace {

class AsciiLayout : public hotkeys::KeyboardLayout {
 public:
  std::string KeyName(std::uint8_t virtualKey) const override {
    switch (virtualKey) {
      case 0x03: return "Break";
      case 0x14: return "Caps Lock";
      case 0xBA: return ";";
      case 0xBB: return "+";
      case 0xDE: return "^";
      default: return {};
    }
  }
  bool SameText(std::string_view a, std::string_view b) const override {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
      if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AsciiLayout layout;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const hotkeys::ShortCut read = hotkeys::TextToShortCut(text, layout);
  if ((read & hotkeys::kKeyMask) > 597) std::abort();
  if (read == 0) return 0;
  const std::string written = hotkeys::ShortCutToText(read, layout);
  if (written.empty() || hotkeys::TextToShortCut(written, layout) != read) std::abort();
  return 0;
}
