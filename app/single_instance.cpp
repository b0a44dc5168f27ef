#include "app/single_instance.h"

#include <vector>

namespace app {
namespace {

constexpr const char* kMainWindowClass = "TFormMain";
constexpr DWORD kPollMilliseconds = 50;

BOOL CALLBACK CollectOtherMainWindow(HWND hwnd, LPARAM param) {
  char name[32] = {};
  if (GetClassNameA(hwnd, name, sizeof(name)) > 0 && lstrcmpA(name, kMainWindowClass) == 0) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != GetCurrentProcessId()) {
      try {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
      } catch (...) {
        return FALSE;  // out of memory: hand over to the windows found so far
      }
    }
  }
  return TRUE;
}

}  // namespace

InstanceRole InstanceRoleFromMutexAnswer(bool gotHandle, DWORD error) {
  if (gotHandle) return error == ERROR_ALREADY_EXISTS ? InstanceRole::Second : InstanceRole::First;
  return error == ERROR_ACCESS_DENIED ? InstanceRole::Second : InstanceRole::First;
}

InstanceLock::InstanceLock(const char* name) : name_(name) { Retake(); }

void InstanceLock::Retake() {
  Release();
  // Not owned at creation: existence alone marks a running Parlanta, and the
  // handle's closing (also by the system when the process ends) ends it.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name_);
  const DWORD error = GetLastError();
  mutex_.reset(mutex);
  role_ = InstanceRoleFromMutexAnswer(mutex != nullptr, error);
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() { mutex_.reset(); }

UINT ActivateMessage() {
  static const UINT message = RegisterWindowMessageA(kActivateMessageName);
  return message;
}

void AcceptActivateMessage(HWND mainWindow) {
  if (const UINT message = ActivateMessage(); message != 0)
    ChangeWindowMessageFilterEx(mainWindow, message, MSGFLT_ALLOW, nullptr);
}

bool ActivateRunningInstance(DWORD waitMilliseconds) {
  const UINT message = ActivateMessage();
  const DWORD start = GetTickCount();
  while (true) {
    std::vector<HWND> windows;
    EnumWindows(&CollectOtherMainWindow, reinterpret_cast<LPARAM>(&windows));
    if (!windows.empty()) {
      // A program that is ending still has its (hidden) window and ignores
      // the message; the running one answers it.
      for (HWND hwnd : windows) {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        // This start came from the user and may hand the foreground on.
        AllowSetForegroundWindow(process);
        if (message != 0) PostMessageA(hwnd, message, 0, 0);
      }
      return true;
    }
    if (GetTickCount() - start >= waitMilliseconds) return false;
    Sleep(kPollMilliseconds);
  }
}

}  // namespace app
