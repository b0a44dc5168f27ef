#pragma once
// Win32 only. What the system says about DPI. The per-monitor functions exist
// from Windows 10 1607 on and are looked up at run time; on older systems the
// program is system-aware (its manifest says so) and the system DPI applies to
// every window. Any thread.

#include <windows.h>

namespace forms {

// The DPI the window is shown at: its monitor's where the system can tell,
// else the system DPI, else 96.
int WindowDpi(HWND hwnd);

// The outer size of a window whose client area is clientWidth × clientHeight
// screen pixels, with the frame and caption of that DPI.
SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

}  // namespace forms
