#include "app/tray.h"

#include <cstring>

#include "forms/application.h"
#include "forms/handles.h"
#include "forms/system_dll.h"

namespace app {
namespace {

NOTIFYICONDATAA BaseRecord(HWND mainWindow) {
  NOTIFYICONDATAA record{};
  record.cbSize = static_cast<DWORD>(kTrayRecordSize);
  record.hWnd = mainWindow;
  record.uID = kTrayIconId;
  return record;
}

}  // namespace

BOOL WINAPI ShellNotifyIcon(DWORD message, NOTIFYICONDATAA* record) {
  static const auto notify = forms::SystemFunction<decltype(&::Shell_NotifyIconA)>(L"shell32.dll", "Shell_NotifyIconA");
  return notify ? notify(message, record) : FALSE;
}

NOTIFYICONDATAA TrayIconAddRecord(HWND mainWindow, HICON icon) {
  NOTIFYICONDATAA record = BaseRecord(mainWindow);
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = kTrayIconMessage;
  record.hIcon = icon;
  static_assert(sizeof("Parlanta") <= 64);
  std::memcpy(record.szTip, kTrayIconTip, std::strlen(kTrayIconTip) + 1);
  return record;
}

NOTIFYICONDATAA TrayIconDeleteRecord(HWND mainWindow) { return BaseRecord(mainWindow); }

TrayMouseAction TrayMouseActionOf(LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD_PTR>(lParam))) {
    case WM_LBUTTONDOWN: return TrayMouseAction::Restore;
    case WM_RBUTTONUP: return TrayMouseAction::Menu;
    default: return TrayMouseAction::None;
  }
}

void TrayIcon::Attach(HWND mainWindow) {
  mainWindow_ = mainWindow;
  // A refusal leaves things as they were: a program with the shell's own rights
  // gets the message anyway.
  if (const UINT message = TaskbarCreatedMessage(); mainWindow_ && message != 0)
    filter_(mainWindow_, message, MSGFLT_ALLOW, nullptr);
}

HWND TrayIcon::Owner() const { return mainWindow_ ? GetWindow(mainWindow_, GW_OWNER) : nullptr; }

bool TrayIcon::ShowIcon() const {
  NOTIFYICONDATAA record = TrayIconAddRecord(mainWindow_, forms::Application::Icon());
  if (notify_(NIM_ADD, &record)) return true;
  // Refused: the shell may hold our icon already (a "TaskbarCreated" that was
  // not a new shell); an icon that can be modified is there.
  return notify_(NIM_MODIFY, &record) != FALSE;
}

bool TrayIcon::MinimizeToTray() {
  if (!ShowIcon()) return false;
  inTray_ = true;
  if (HWND owner = Owner()) ShowWindow(owner, SW_HIDE);
  return true;
}

void TrayIcon::RestoreFromTray() {
  NOTIFYICONDATAA record = TrayIconDeleteRecord(mainWindow_);
  notify_(NIM_DELETE, &record);
  inTray_ = false;
  if (HWND owner = Owner()) {
    ShowWindow(owner, SW_SHOW);
    ShowWindow(owner, SW_SHOWNORMAL);
  }
}

void TrayIcon::ShellRestarted() {
  if (!inTray_ || ShowIcon()) return;
  // No icon and no taskbar button would leave the program unreachable: it
  // goes on minimised on the taskbar instead, restored from its button.
  inTray_ = false;
  if (HWND owner = Owner()) ShowWindow(owner, SW_SHOWMINNOACTIVE);
}

void TrayIcon::Remove() {
  if (!inTray_) return;
  NOTIFYICONDATAA record = TrayIconDeleteRecord(mainWindow_);
  notify_(NIM_DELETE, &record);
  inTray_ = false;
}

TrayMenuChoice TrayIcon::ShowMenu(POINT at) const {
  const forms::MenuHandle menu(CreatePopupMenu());
  if (!menu) return TrayMenuChoice::None;
  AppendMenuA(menu.get(), MF_STRING, kTrayMenuShow, "Show");
  AppendMenuA(menu.get(), MF_STRING, kTrayMenuExit, "Exit");
  SetMenuDefaultItem(menu.get(), kTrayMenuShow, FALSE);
  // As Microsoft documents for a notification icon's menu: without our window
  // in the foreground the menu does not close when the pilot clicks elsewhere,
  // and without the posted message its next opening closes at once.
  SetForegroundWindow(mainWindow_);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu.get(), TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, mainWindow_, nullptr));
  PostMessageA(mainWindow_, WM_NULL, 0, 0);
  switch (chosen) {
    case kTrayMenuShow: return TrayMenuChoice::Show;
    case kTrayMenuExit: return TrayMenuChoice::Exit;
    default: return TrayMenuChoice::None;
  }
}

UINT TrayIcon::TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

}  // namespace app
