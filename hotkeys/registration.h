#pragma once
// Win32 only. The system-wide hotkeys of the main window, registered from the
// shortcut texts of settings.ini: the next-item key (key2) under the id of the
// global atom "Hotkey1", registered first, the next-checklist key (key1) under
// "Hotkey3", and the two optional keys, previous item (key3) under "Hotkey5"
// and stop (key4) under "Hotkey7". Their presses arrive as WM_HOTKEY at the
// window, WParam = the id. GUI thread only (the thread that owns the window).

#include <windows.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/handles.h"
#include "hotkeys/hotkey_ids.h"
#include "hotkeys/refusal_message.h"
#include "hotkeys/shortcut.h"

namespace hotkeys {

// Reads one value of the "Settings" section of settings.ini, empty when the key
// is missing. The main window backs it with one settings object per call, so
// what a dialog has just written is seen.
using SettingsReader = std::function<std::string(const char* key)>;

// One of the program's hotkeys: where settings.ini keeps its shortcut, the
// global atom whose value is its id, and what it does, as a message names it.
// An optional key with an empty text is not registered; a key that start-up
// asks for keeps the combination it had (an empty text there means "not
// changed").
struct HotkeySlot {
  const char* settingsKey;
  const char* atomName;
  const char* action;
  bool optional;
};

// Every hotkey, in the order of registration: when two ask for the same
// combination, the earlier keeps it. A further hotkey is one more entry here
// and one more field in HotkeyIds.
inline constexpr std::array<HotkeySlot, 4> kHotkeySlots{{
    {"key2", "Hotkey1", "the next checklist item", false},
    {"key1", "Hotkey3", "the next checklist", false},
    {"key3", "Hotkey5", "the previous item", true},
    {"key4", "Hotkey7", "stop", true},
}};
inline constexpr std::size_t kNextItemSlot = 0;
inline constexpr std::size_t kNextChecklistSlot = 1;
inline constexpr std::size_t kPreviousItemSlot = 2;
inline constexpr std::size_t kStopSlot = 3;

// The system calls that registration makes; tests inject refusals.
class HotkeyCalls {
 public:
  virtual ~HotkeyCalls() = default;
  // RegisterHotKey; on a refusal false, with GetLastError's code in error.
  virtual bool Register(HWND window, int id, UINT modifiers, UINT virtualKey, DWORD& error);
  virtual void Unregister(HWND window, int id);
};

// What became of one hotkey's registration.
struct RegistrationOutcome {
  std::string text;        // its shortcut text (the one it kept, when settings.ini has none)
  bool attempted = false;  // a combination was asked for
  bool registered = false;
  Refusal refusal = Refusal::None;
  std::size_t keptBy = 0;  // Refusal::SameAsEarlier: the slot that has the combination
  DWORD error = 0;         // GetLastError after the system's refusal
};

struct RegistrationResult {
  std::array<RegistrationOutcome, kHotkeySlots.size()> slots;
  const RegistrationOutcome& nextItem() const { return slots[kNextItemSlot]; }
  const RegistrationOutcome& nextChecklist() const { return slots[kNextChecklistSlot]; }
  // Each hotkey asked for but not registered, for RefusalMessage.
  std::vector<RefusedKey> Refused() const;
};

class StoredHotkeys {
 public:
  // With the system's own calls.
  StoredHotkeys();
  // calls must outlive the object.
  explicit StoredHotkeys(HotkeyCalls& calls);
  // Releases whatever is still registered (normally ReleaseHotkeys has run).
  ~StoredHotkeys();
  StoredHotkeys(const StoredHotkeys&) = delete;
  StoredHotkeys& operator=(const StoredHotkeys&) = delete;

  // Reads every key's text, in slot order, at the moment of the call. Then
  // withdraws every combination registered before, and only then registers
  // each one asked for, in slot order: so keys can be swapped or moved onto one
  // another's old combination. A key's combination is its parsed text (an
  // unreadable one gives shortcut 0, registered as it is); an empty text keeps
  // the combination that key had, except for an optional key, which then has
  // none. Each id is its atom's value, added once (the
  // same name always gives the same value). Every registration asks the
  // system not to repeat the hotkey while its key is held (MOD_NOREPEAT,
  // Windows 7 and later; asked again without it where the system refuses the
  // flag). A combination that an earlier key already took is not asked for.
  // Run at start-up and after the Config dialog.
  RegistrationResult RegisterStoredHotkeys(HWND window, const SettingsReader& read, const KeyboardLayout& layout);
  // The same with the system's keyboard layout.
  RegistrationResult RegisterStoredHotkeys(HWND window, const SettingsReader& read);

  // Withdraws every combination and keeps the ids and what each key had, for
  // RegisterStoredHotkeys to register again: the Config dialog runs without
  // hotkeys, so its edits receive the keys pressed and no press acts meanwhile.
  void WithdrawHotkeys(HWND window);

  // Unregisters the next-item id and deletes its atom, then the same for the
  // next-checklist, previous-item and stop ids; every id is 0 afterwards, so a
  // hotkey message still queued matches none. Safe to call when nothing was
  // registered.
  void ReleaseHotkeys(HWND window);

  // The ids the sequencer compares WM_HOTKEY's WParam with.
  HotkeyIds Ids() const;
  // The virtual key of the combination registered under this id, if any.
  std::optional<std::uint16_t> VirtualKeyOf(WPARAM id) const;

 private:
  struct Slot {
    forms::GlobalAtom atom;
    std::optional<HotKey> registered;  // what the system holds under the id
    std::string text;                  // the text it came from
  };
  void Withdraw(HWND window, Slot& slot);

  HotkeyCalls& calls_;
  HWND window_ = nullptr;  // the window of the last registration
  std::array<Slot, kHotkeySlots.size()> slots_;
};

}  // namespace hotkeys
