// Registration of the two hotkeys on a message-only window, seen from the
// system: a second window probes whether a combination is taken, and injected
// key presses show which id arrives with WM_HOTKEY. Hotkeys belong to the whole
// desktop, hence the desktop lock on this test; a combination some other
// program holds makes the probes fail loudly rather than pass by accident.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hotkeys/keyboard_layout_win.h"
#include "hotkeys/registration.h"

namespace {

constexpr UINT kAllModifiers = MOD_SHIFT | MOD_CONTROL | MOD_ALT;

HWND MessageWindow() {
  return ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = MessageWindow();
    probe = MessageWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(probe, nullptr);
    atomsHeldElsewhere = ::GlobalFindAtomA("Hotkey1") != 0 || ::GlobalFindAtomA("Hotkey3") != 0;
  }
  void TearDown() override {
    hotkeys.ReleaseHotkeys(window);
    ::DestroyWindow(probe);
    ::DestroyWindow(window);
  }

  hotkeys::SettingsReader Reader() {
    return [this](const char* key) {
      asked.push_back(key);
      const auto it = settings.find(key);
      return it != settings.end() ? it->second : std::string();
    };
  }
  hotkeys::RegistrationResult Register() { return hotkeys.RegisterStoredHotkeys(window, Reader()); }

  // Whether some window already holds this combination.
  bool Taken(UINT modifiers, UINT key) {
    if (::RegisterHotKey(probe, 0x7777, modifiers, key)) {
      ::UnregisterHotKey(probe, 0x7777);
      return false;
    }
    return ::GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
  }

  // Injects Shift+Ctrl+Alt+key and returns the id of the WM_HOTKEY that
  // arrives within a second, 0 when none does.
  WPARAM Press(WORD key) {
    const WORD keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU, key};
    INPUT input[8] = {};
    for (int i = 0; i < 4; ++i) {
      input[i].type = INPUT_KEYBOARD;
      input[i].ki.wVk = keys[i];
      input[7 - i].type = INPUT_KEYBOARD;
      input[7 - i].ki.wVk = keys[i];
      input[7 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    ::SendInput(8, input, sizeof(INPUT));
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 1000) {
      MSG message;
      while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_HOTKEY && message.hwnd == window) return message.wParam;
        ::DispatchMessageA(&message);
      }
      ::Sleep(5);
    }
    return 0;
  }

  HWND window = nullptr;
  HWND probe = nullptr;
  bool atomsHeldElsewhere = false;
  std::map<std::string, std::string> settings;
  std::vector<std::string> asked;
  hotkeys::StoredHotkeys hotkeys;
};

TEST_F(RegistrationTest, NextItemKeyIsRegisteredFirstUnderHotkey1AndNextChecklistUnderHotkey3) {
  settings = {{"key1", "Shift+Ctrl+Alt+F10"}, {"key2", "shift+CTRL+alt+f9"}};

  const hotkeys::RegistrationResult result = Register();

  EXPECT_EQ(asked, (std::vector<std::string>{"key2", "key1"}));
  EXPECT_TRUE(result.nextItem.registered) << result.nextItem.error;
  EXPECT_TRUE(result.nextChecklist.registered) << result.nextChecklist.error;
  const hotkeys::HotkeyIds ids = hotkeys.Ids();
  EXPECT_EQ(ids.NextItemHotkeyId, ::GlobalFindAtomA("Hotkey1"));
  EXPECT_EQ(ids.NextChecklistHotkeyId, ::GlobalFindAtomA("Hotkey3"));
  EXPECT_NE(ids.NextItemHotkeyId, ids.NextChecklistHotkeyId);
  EXPECT_TRUE(Taken(kAllModifiers, VK_F9));
  EXPECT_TRUE(Taken(kAllModifiers, VK_F10));
  EXPECT_EQ(Press(VK_F9), static_cast<WPARAM>(ids.NextItemHotkeyId));
  EXPECT_EQ(Press(VK_F10), static_cast<WPARAM>(ids.NextChecklistHotkeyId));
}

TEST_F(RegistrationTest, EmptyKeyIsSkippedAndItsIdStaysZero) {
  settings = {{"key2", "Shift+Ctrl+Alt+F9"}};

  const hotkeys::RegistrationResult result = Register();

  EXPECT_FALSE(result.nextChecklist.attempted);
  EXPECT_EQ(hotkeys.Ids().NextChecklistHotkeyId, 0);
  EXPECT_NE(hotkeys.Ids().NextItemHotkeyId, 0);
  EXPECT_TRUE(Taken(kAllModifiers, VK_F9));
}

// After the Config dialog the new combination works under the same id and the
// old one no longer does; a key left empty keeps what it had.
TEST_F(RegistrationTest, RegisteringAgainMovesAChangedKeyToItsNewCombinationUnderTheSameId) {
  settings = {{"key1", "Shift+Ctrl+Alt+F10"}, {"key2", "Shift+Ctrl+Alt+F9"}};
  Register();
  const hotkeys::HotkeyIds before = hotkeys.Ids();

  settings = {{"key1", ""}, {"key2", "Shift+Ctrl+Alt+F11"}};
  const hotkeys::RegistrationResult result = Register();

  EXPECT_TRUE(result.nextItem.registered) << result.nextItem.error;
  EXPECT_EQ(hotkeys.Ids().NextItemHotkeyId, before.NextItemHotkeyId);
  EXPECT_EQ(hotkeys.Ids().NextChecklistHotkeyId, before.NextChecklistHotkeyId);
  EXPECT_FALSE(Taken(kAllModifiers, VK_F9)) << "the old combination is withdrawn";
  EXPECT_TRUE(Taken(kAllModifiers, VK_F11));
  EXPECT_TRUE(Taken(kAllModifiers, VK_F10)) << "an empty key leaves its registration";
  EXPECT_EQ(Press(VK_F11), static_cast<WPARAM>(before.NextItemHotkeyId));
  EXPECT_EQ(Press(VK_F9), 0u);
}

TEST_F(RegistrationTest, ReleaseFreesBothCombinationsAndTheAtomsAfterAnyNumberOfRegistrations) {
  settings = {{"key1", "Shift+Ctrl+Alt+F10"}, {"key2", "Shift+Ctrl+Alt+F9"}};
  Register();
  Register();
  Register();

  hotkeys.ReleaseHotkeys(window);

  EXPECT_FALSE(Taken(kAllModifiers, VK_F9));
  EXPECT_FALSE(Taken(kAllModifiers, VK_F10));
  EXPECT_EQ(hotkeys.Ids().NextItemHotkeyId, 0);
  EXPECT_EQ(hotkeys.Ids().NextChecklistHotkeyId, 0);
  if (!atomsHeldElsewhere) {
    EXPECT_EQ(::GlobalFindAtomA("Hotkey1"), 0) << "one reference added, one deleted";
    EXPECT_EQ(::GlobalFindAtomA("Hotkey3"), 0);
  }
  hotkeys.ReleaseHotkeys(window);  // a second release touches nothing
}

TEST_F(RegistrationTest, ReleaseWithoutRegistrationIsHarmless) {
  hotkeys.ReleaseHotkeys(window);
  EXPECT_EQ(hotkeys.Ids().NextItemHotkeyId, 0);
}

TEST(Win32KeyboardLayoutTest, ComparesIgnoringCaseAndNamesKeysThatReadBack) {
  const hotkeys::Win32KeyboardLayout layout;
  EXPECT_TRUE(layout.SameText("caps lock", "CAPS LOCK"));
  EXPECT_FALSE(layout.SameText("A", "B"));
  EXPECT_FALSE(layout.SameText("A", ""));
  EXPECT_EQ(hotkeys::ShortCutToText(0xC070, layout), "Ctrl+Alt+F1");
  EXPECT_FALSE(layout.KeyName(VK_CAPITAL).empty()) << "the layout names keys outside the table";

  // Whatever the layout calls a key, that text reads back as a key of that name.
  for (unsigned code = 8; code <= 255; ++code) {
    const auto value = static_cast<hotkeys::ShortCut>(hotkeys::kCtrlBit | code);
    const std::string text = hotkeys::ShortCutToText(value, layout);
    if (text.empty()) continue;
    const hotkeys::ShortCut read = hotkeys::TextToShortCut(text, layout);
    EXPECT_EQ(read & hotkeys::kCtrlBit, hotkeys::kCtrlBit) << text;
    EXPECT_TRUE(layout.SameText(hotkeys::KeyName(read & hotkeys::kKeyMask, layout), text.substr(5)))
        << text << " read as " << read;
  }
}

}  // namespace
