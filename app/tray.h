#pragma once
// Win32 only. The notification-area icon that stands in for the program while
// it is minimised: minimising adds the icon and hides the application window
// (and with it the taskbar button and the main window); a left-button press
// on the icon removes it and brings everything back, and a right-button click
// opens its menu ("Show", "Exit"). The hotkeys stay registered to the main
// window, which is hidden, not destroyed, so they and a running checklist go
// on. GUI thread only.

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

// What a mouse message on the icon (the callback's lParam) asks for: a press
// of the left button restores, a release of the right button opens the menu,
// everything else does nothing.
enum class TrayMouseAction { None, Restore, Menu };
TrayMouseAction TrayMouseActionOf(LPARAM lParam);

// The icon's menu; what the pilot chose from it.
enum class TrayMenuChoice { None, Show, Exit };
inline constexpr UINT kTrayMenuShow = 1;
inline constexpr UINT kTrayMenuExit = 2;

// The shell's Shell_NotifyIconA, from shell32 loaded at the first icon call
// (forms/system_dll.h): start-up has no icon to show. FALSE without it.
BOOL WINAPI ShellNotifyIcon(DWORD message, NOTIFYICONDATAA* record);

// The icon and whether the program sits in the tray. The shell forgets every
// icon when it starts again (Explorer restarted, or crashed) and then
// broadcasts "TaskbarCreated": the icon is added again then, or the program
// would be unreachable.
class TrayIcon {
 public:
  // The shell's answer to one icon call; tests put a shell of their own here.
  using NotifyFunction = BOOL(WINAPI*)(DWORD message, NOTIFYICONDATAA* record);
  // The system's message filter of one window (ChangeWindowMessageFilterEx);
  // tests put a recorder here.
  using FilterFunction = BOOL(WINAPI*)(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT status);

  explicit TrayIcon(HWND mainWindow = nullptr, NotifyFunction notify = &ShellNotifyIcon,
                    FilterFunction filter = &::ChangeWindowMessageFilterEx)
      : notify_(notify), filter_(filter) {
    Attach(mainWindow);
  }
  ~TrayIcon() { Remove(); }
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The window the icon stands for. The shell's "TaskbarCreated" comes from
  // Explorer, which runs with fewer rights than a program started as
  // administrator; the system drops such a message unless the window lets it
  // in, and the icon would not come back after Explorer restarts.
  void Attach(HWND mainWindow);

  // Adds the icon with the program's icon, then hides the main window's owner
  // (the application window), if it has one. When the shell refuses the icon
  // the owner stays as it is (minimised, with its taskbar button), so the
  // program can still be reached and closed. True when the icon was added.
  bool MinimizeToTray();
  // Removes the icon, then shows the owner and restores it from its minimised
  // state, which brings the main window back.
  void RestoreFromTray();
  // The shell's "TaskbarCreated": while in the tray, adds the icon again; if
  // that fails, shows the owner minimised, so its taskbar button leads back.
  void ShellRestarted();
  // Removes the icon if it is shown (at close); the windows are left as they are.
  void Remove();

  bool InTray() const { return inTray_; }

  // Opens the icon's menu at the given screen point and returns what was
  // chosen. The menu is tracked in a modal loop of the system's.
  TrayMenuChoice ShowMenu(POINT at) const;

  // The message the shell broadcasts when it has made its taskbar anew.
  static UINT TaskbarCreatedMessage();

 private:
  // Adds the icon; an icon the shell already holds counts as added.
  bool ShowIcon() const;
  HWND Owner() const;
  HWND mainWindow_ = nullptr;
  NotifyFunction notify_;
  FilterFunction filter_;
  bool inTray_ = false;
};

}  // namespace app
