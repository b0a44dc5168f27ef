#include "hotkeys/registration.h"

#include <utility>

#include "hotkeys/keyboard_layout_win.h"

namespace hotkeys {

GlobalAtom& GlobalAtom::operator=(GlobalAtom&& other) noexcept {
  if (this != &other) {
    Reset();
    atom_ = std::exchange(other.atom_, 0);
  }
  return *this;
}

void GlobalAtom::Reset() {
  if (atom_ != 0) ::GlobalDeleteAtom(atom_);
  atom_ = 0;
}

namespace {

RegistrationOutcome RegisterOne(HWND window, const std::string& text, const char* atomName,
                                GlobalAtom& atom, const KeyboardLayout& layout) {
  RegistrationOutcome outcome;
  if (text.empty()) return outcome;
  outcome.attempted = true;
  const HotKey hotKey = ShortCutToHotKey(TextToShortCut(text, layout));
  if (atom.Value() == 0) {
    // One reference for the program's life: adding the atom again at every
    // Config would leave references behind in the system's global atom table.
    atom = GlobalAtom(atomName);
  } else {
    // The system keeps an earlier combination under the same window and id
    // beside a new one, and the old key would go on acting until the program
    // ends. Withdraw it first (refused harmlessly when it was never taken).
    ::UnregisterHotKey(window, atom.Value());
  }
  outcome.registered = ::RegisterHotKey(window, atom.Value(), hotKey.modifiers, hotKey.virtualKey) != 0;
  if (!outcome.registered) outcome.error = ::GetLastError();
  return outcome;
}

}  // namespace

StoredHotkeys::~StoredHotkeys() {
  if (nextItem_.Value() != 0 || nextChecklist_.Value() != 0) ReleaseHotkeys(window_);
}

RegistrationResult StoredHotkeys::RegisterStoredHotkeys(HWND window, const SettingsReader& read,
                                                        const KeyboardLayout& layout) {
  window_ = window;
  RegistrationResult result;
  result.nextItem = RegisterOne(window, read("key2"), "Hotkey1", nextItem_, layout);
  result.nextChecklist = RegisterOne(window, read("key1"), "Hotkey3", nextChecklist_, layout);
  return result;
}

RegistrationResult StoredHotkeys::RegisterStoredHotkeys(HWND window, const SettingsReader& read) {
  const Win32KeyboardLayout layout;
  return RegisterStoredHotkeys(window, read, layout);
}

void StoredHotkeys::ReleaseHotkeys(HWND window) {
  if (window != nullptr) ::UnregisterHotKey(window, nextItem_.Value());
  nextItem_.Reset();
  if (window != nullptr) ::UnregisterHotKey(window, nextChecklist_.Value());
  nextChecklist_.Reset();
}

HotkeyIds StoredHotkeys::Ids() const {
  HotkeyIds ids;
  ids.NextItemHotkeyId = nextItem_.Value();
  ids.NextChecklistHotkeyId = nextChecklist_.Value();
  return ids;
}

}  // namespace hotkeys
