#include "hotkeys/registration.h"

#include <utility>

#include "forms/system_error.h"
#include "hotkeys/keyboard_layout_win.h"

namespace hotkeys {

bool HotkeyCalls::Register(HWND window, int id, UINT modifiers, UINT virtualKey, DWORD& error) {
  if (::RegisterHotKey(window, id, modifiers, virtualKey)) return true;
  error = ::GetLastError();
  return false;
}

void HotkeyCalls::Unregister(HWND window, int id) { ::UnregisterHotKey(window, id); }

namespace {

HotkeyCalls& SystemCalls() {
  static HotkeyCalls calls;
  return calls;
}

// Not repeated while the key is held. Systems before Windows 7 do not know the
// flag; they are asked again without it.
constexpr UINT kNoRepeat = 0x4000;  // MOD_NOREPEAT

}  // namespace

std::vector<RefusedKey> RegistrationResult::Refused() const {
  std::vector<RefusedKey> refused;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const RegistrationOutcome& outcome = slots[i];
    if (!outcome.attempted || outcome.registered) continue;
    RefusedKey key{outcome.text, kHotkeySlots[i].action, outcome.refusal, {}, outcome.error};
    if (outcome.refusal == Refusal::SameAsEarlier) key.keptBy = kHotkeySlots[outcome.keptBy].action;
    refused.push_back(std::move(key));
  }
  return refused;
}

StoredHotkeys::StoredHotkeys() : calls_(SystemCalls()) {}

StoredHotkeys::StoredHotkeys(HotkeyCalls& calls) : calls_(calls) {}

StoredHotkeys::~StoredHotkeys() {
  for (const Slot& slot : slots_) {
    if (slot.atom) {
      ReleaseHotkeys(window_);
      return;
    }
  }
}

void StoredHotkeys::Withdraw(HWND window, Slot& slot) {
  // Made whether or not the system holds a combination under the id: the
  // call is refused harmlessly when it does not.
  if (window != nullptr && slot.atom) calls_.Unregister(window, slot.atom.get());
}

RegistrationResult StoredHotkeys::RegisterStoredHotkeys(HWND window, const SettingsReader& read,
                                                        const KeyboardLayout& layout) {
  window_ = window;
  RegistrationResult result;
  std::array<std::optional<HotKey>, kHotkeySlots.size()> wanted;
  for (std::size_t i = 0; i < kHotkeySlots.size(); ++i) {
    std::string text = read(kHotkeySlots[i].settingsKey);
    if (text.empty() && kHotkeySlots[i].optional) {
      // Not set, or cleared in Config: the key has no combination.
      slots_[i].text.clear();
    } else if (text.empty()) {
      // A key start-up asks for keeps the combination it had.
      wanted[i] = slots_[i].registered;
      result.slots[i].text = slots_[i].text;
    } else {
      wanted[i] = ShortCutToHotKey(TextToShortCut(text, layout));
      result.slots[i].text = std::move(text);
    }
  }

  // Every combination goes first: registering one at a time, a key moved onto
  // another's old combination would be refused by the program's own hold on it.
  for (Slot& slot : slots_) Withdraw(window, slot);

  for (std::size_t i = 0; i < kHotkeySlots.size(); ++i) {
    Slot& slot = slots_[i];
    RegistrationOutcome& outcome = result.slots[i];
    slot.registered.reset();
    if (!wanted[i]) continue;
    outcome.attempted = true;
    // One reference for the program's life: adding the atom again at every
    // Config would leave references behind in the system's global atom table.
    if (!slot.atom) slot.atom.reset(::GlobalAddAtomA(kHotkeySlots[i].atomName));

    std::size_t earlier = 0;
    while (earlier < i && slots_[earlier].registered != wanted[i]) ++earlier;
    if (earlier < i) {
      outcome.refusal = Refusal::SameAsEarlier;
      outcome.keptBy = earlier;
      continue;
    }
    const HotKey hotKey = *wanted[i];
    DWORD error = 0;
    const int id = slot.atom.get();
    outcome.registered = calls_.Register(window, id, hotKey.modifiers | kNoRepeat, hotKey.virtualKey, error);
    if (!outcome.registered && error != ERROR_HOTKEY_ALREADY_REGISTERED) {
      error = 0;
      outcome.registered = calls_.Register(window, id, hotKey.modifiers, hotKey.virtualKey, error);
    }
    if (outcome.registered) {
      slot.registered = hotKey;
      slot.text = outcome.text;
    } else {
      outcome.error = error;
      forms::TraceSystemError("RegisterHotKey " + outcome.text, error);
      outcome.refusal = error == ERROR_HOTKEY_ALREADY_REGISTERED ? Refusal::TakenElsewhere : Refusal::SystemRefused;
    }
  }
  return result;
}

RegistrationResult StoredHotkeys::RegisterStoredHotkeys(HWND window, const SettingsReader& read) {
  const Win32KeyboardLayout layout;
  return RegisterStoredHotkeys(window, read, layout);
}

void StoredHotkeys::WithdrawHotkeys(HWND window) {
  for (Slot& slot : slots_) Withdraw(window, slot);
}

void StoredHotkeys::ReleaseHotkeys(HWND window) {
  // Per id: unregister, then delete its atom.
  for (Slot& slot : slots_) {
    Withdraw(window, slot);
    slot.atom.reset();
    slot.registered.reset();
    slot.text.clear();
  }
}

HotkeyIds StoredHotkeys::Ids() const {
  HotkeyIds ids;
  ids.NextItemHotkeyId = slots_[kNextItemSlot].atom.get();
  ids.NextChecklistHotkeyId = slots_[kNextChecklistSlot].atom.get();
  ids.PreviousItemHotkeyId = slots_[kPreviousItemSlot].atom.get();
  ids.StopHotkeyId = slots_[kStopSlot].atom.get();
  return ids;
}

std::optional<std::uint16_t> StoredHotkeys::VirtualKeyOf(WPARAM id) const {
  for (const Slot& slot : slots_) {
    if (slot.atom && slot.atom.get() == id && slot.registered) return slot.registered->virtualKey;
  }
  return std::nullopt;
}

}  // namespace hotkeys
