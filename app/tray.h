#pragma once
// Win32 only. The notification-area icon that stands in for the program while
// it is minimised: minimising adds the icon and hides the application window
// (and with it the taskbar button and the main window); a left-button press
// on the icon removes it and brings everything back. The hotkeys stay
// registered to the main window, which is hidden, not destroyed, so they and
// a running checklist go on. GUI thread only.

#include <windows.h>
#include <shellapi.h>

#include <cstddef>

namespace app {

// The icon's callback message to the main window (WM_USER + 1) and its id.
inline constexpr UINT kTrayIconMessage = 0x0401;
inline constexpr UINT kTrayIconId = 1;
inline constexpr const char* kTrayIconTip = "Parlanta";

// The record's first, 8-bit form: everything up to a 64-byte tip. The shell
// reads only cbSize bytes of it.
inline constexpr std::size_t kTrayRecordSize = offsetof(NOTIFYICONDATAA, szTip) + 64;
static_assert(sizeof(void*) != 4 || kTrayRecordSize == 88, "32-bit record: 88 bytes");
static_assert(sizeof(void*) != 8 || kTrayRecordSize == 104, "64-bit record: 104 bytes");

// Built afresh for each call. Adding: size, window, id, the message, icon and
// tip flags, the callback message, the icon, the tip "Parlanta". Removing: only
// size, window and id.
NOTIFYICONDATAA TrayIconAddRecord(HWND mainWindow, HICON icon);
NOTIFYICONDATAA TrayIconDeleteRecord(HWND mainWindow);

// Adds the icon with the program's icon, then hides the main window's owner
// (the application window), if it has one. Results are not examined: an icon
// that could not be added still leaves the window hidden, the hotkeys working.
void MinimizeToTray(HWND mainWindow);
// Removes the icon, then shows the owner and restores it from its minimised
// state, which brings the main window back.
void RestoreFromTray(HWND mainWindow);

// The callback's lParam names the mouse message on the icon: only a press of
// the left button restores.
bool TrayMessageRestores(LPARAM lParam);

}  // namespace app
