#pragma once
// Win32 only. One Parlanta per logon session: its hotkeys are system-wide, so
// a second copy could only fight the first for them. The first start holds a
// named mutex until its main window closes. A later start finds the mutex
// held, asks the running program's main window to come to the front, and ends
// before it has created a window, registered a hotkey or read settings.ini.
// The main thread only.

#include <windows.h>

#include "forms/handles.h"

namespace app {

// In the session's own namespace ("Local\"), so other users' sessions run
// their own Parlanta.
inline constexpr const char* kInstanceMutexName = "Local\\Parlanta.Instance";
// Posted by a second start to the running program's main window.
inline constexpr const char* kActivateMessageName = "Parlanta.Activate";

enum class InstanceRole {
  First,   // runs
  Second,  // another Parlanta runs: hand over to it and end
};

// What a start is, from CreateMutex's answer: whether it gave a handle, and
// the error code right after it. A mutex that exists already means another
// start holds it; one that exists but may not be opened belongs to a
// Parlanta running with more rights (as administrator). When the check
// cannot be made at all, the program runs, as it would without the check.
InstanceRole InstanceRoleFromMutexAnswer(bool gotHandle, DWORD error);

class InstanceLock {
 public:
  explicit InstanceLock(const char* name = kInstanceMutexName);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  InstanceRole Role() const { return role_; }
  // Asks again, after the program that held the lock showed no window: it
  // may have ended meanwhile (or died, its lock going a moment later).
  void Retake();
  // The main window has closed: from now on a new start runs on its own,
  // even while this program is still ending (an item playing out).
  void Release();

 private:
  const char* name_;
  forms::KernelHandle mutex_;
  InstanceRole role_ = InstanceRole::First;
};

// The registered "Parlanta.Activate" message, or 0 if it cannot be registered.
UINT ActivateMessage();

// The running program's main window takes the message also from a start
// with fewer rights (Parlanta running as administrator, started again by a
// double click).
void AcceptActivateMessage(HWND mainWindow);

// Tells the running program's main window (class "TFormMain" of another
// process) to come to the front, letting its process take the foreground.
// Waits up to waitMilliseconds for such a window, as the running program may
// be starting just now. False when none was found.
bool ActivateRunningInstance(DWORD waitMilliseconds);

}  // namespace app
