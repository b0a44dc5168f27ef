#pragma once
// Win32 only. The two system-wide hotkeys of the main window, registered from
// the shortcut texts of settings.ini: the next-item key (key2) under the id of
// the global atom "Hotkey1", registered first, and the next-checklist key (key1)
// under "Hotkey3". Their presses arrive as WM_HOTKEY at the window, WParam =
// the id. GUI thread only (the thread that owns the window).

#include <windows.h>

#include <functional>
#include <string>

#include "hotkeys/hotkey_ids.h"
#include "hotkeys/shortcut.h"

namespace hotkeys {

// Owns one reference to a global atom; deletes it when it goes.
class GlobalAtom {
 public:
  GlobalAtom() = default;
  explicit GlobalAtom(const char* name) : atom_(::GlobalAddAtomA(name)) {}
  ~GlobalAtom() { Reset(); }
  GlobalAtom(GlobalAtom&& other) noexcept : atom_(other.atom_) { other.atom_ = 0; }
  GlobalAtom& operator=(GlobalAtom&& other) noexcept;
  GlobalAtom(const GlobalAtom&) = delete;
  GlobalAtom& operator=(const GlobalAtom&) = delete;

  ATOM Value() const { return atom_; }
  void Reset();

 private:
  ATOM atom_ = 0;
};

// Reads one value of the "Settings" section of settings.ini, empty when the key
// is missing. The main window backs it with one settings object per call, so
// what a dialog has just written is seen.
using SettingsReader = std::function<std::string(const char* key)>;

// What RegisterHotKey said, for a caller or a test that wants to know: the
// program itself does not look (a taken combination simply never arrives).
struct RegistrationOutcome {
  bool attempted = false;  // the key's text was not empty
  bool registered = false;
  DWORD error = 0;  // GetLastError after a refusal
};

struct RegistrationResult {
  RegistrationOutcome nextItem;       // key2, "Hotkey1"
  RegistrationOutcome nextChecklist;  // key1, "Hotkey3"
};

class StoredHotkeys {
 public:
  StoredHotkeys() = default;
  // Releases whatever is still registered (normally ReleaseHotkeys has run).
  ~StoredHotkeys();
  StoredHotkeys(const StoredHotkeys&) = delete;
  StoredHotkeys& operator=(const StoredHotkeys&) = delete;

  // Reads key2, then key1, at the moment of the call. For each that is not
  // empty: parse the text (an unreadable one gives shortcut 0, registered as
  // it is), take the atom's id (added once; the same name always gives the same
  // value), withdraw the combination registered earlier under that id, and
  // register the new one on the window. An empty key leaves its id and its
  // registration as they are. Run at start-up and after the Config dialog.
  RegistrationResult RegisterStoredHotkeys(HWND window, const SettingsReader& read,
                                           const KeyboardLayout& layout);
  // The same with the system's keyboard layout.
  RegistrationResult RegisterStoredHotkeys(HWND window, const SettingsReader& read);

  // Unregisters the next-item id and deletes its atom, then the same for the
  // next-checklist id; both ids are 0 afterwards, so a hotkey message still
  // queued matches neither. Safe to call when nothing was registered.
  void ReleaseHotkeys(HWND window);

  // The ids the sequencer compares WM_HOTKEY's WParam with.
  HotkeyIds Ids() const;

 private:
  HWND window_ = nullptr;  // the window of the last registration
  GlobalAtom nextItem_;
  GlobalAtom nextChecklist_;
};

}  // namespace hotkeys
