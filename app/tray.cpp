#include "app/tray.h"

#include <cstring>

#include "forms/application.h"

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

void MinimizeToTray(HWND mainWindow) {
  NOTIFYICONDATAA record = TrayIconAddRecord(mainWindow, forms::Application::Icon());
  Shell_NotifyIconA(NIM_ADD, &record);
  if (HWND owner = GetWindow(mainWindow, GW_OWNER)) ShowWindow(owner, SW_HIDE);
}

void RestoreFromTray(HWND mainWindow) {
  NOTIFYICONDATAA record = TrayIconDeleteRecord(mainWindow);
  Shell_NotifyIconA(NIM_DELETE, &record);
  if (HWND owner = GetWindow(mainWindow, GW_OWNER)) {
    ShowWindow(owner, SW_SHOW);
    ShowWindow(owner, SW_SHOWNORMAL);
  }
}

bool TrayMessageRestores(LPARAM lParam) { return LOWORD(static_cast<DWORD_PTR>(lParam)) == WM_LBUTTONDOWN; }

}  // namespace app
