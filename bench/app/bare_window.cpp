// The yardstick of the start-up and waiting benchmarks: a program that does
// nothing but show one plain window, with Parlanta's manifest (common
// controls 6, the DPI awareness), so that what Wine (or Windows) itself costs
// to start such a GUI process is measured in the same run as Parlanta.
//
//   bare_window.exe          waits in GetMessage, as a program that sleeps until a message comes
//   bare_window.exe wait     waits as a checklist does: Sleep(1) and a drain of PeekMessage, at
//                            the 1 ms timer resolution
//   bare_window.exe controls the windows Parlanta's main window is made of, by hand and nothing
//                            else: an owner window for the taskbar button, the window, its
//                            font, its group boxes, combo boxes, volume bar, labels and buttons
//                            (what Wine costs to show them, beside what the program costs)
//
// Built twice: bare_window_imported also imports every system DLL Parlanta
// imports (common controls among them), so Wine loads and starts them before
// WinMain, as it does for Parlanta; bare_window imports none of them.
//
// With PARLANTA_TIMELINE set it marks its steps as Parlanta does (forms/timeline.h).

#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "forms/timeline.h"

namespace {

// When the program's own code first runs: every DLL it imports has been
// loaded and started by then.
[[maybe_unused]] const bool kRuntimeMarked = (forms::Mark("runtime started"), true);

#ifdef BARE_WINDOW_IMPORTED
// One function of each DLL Parlanta imports, so that the linker keeps the import.
void* const volatile kImported[] = {reinterpret_cast<void*>(&InitCommonControlsEx),
                                    reinterpret_cast<void*>(&RegOpenKeyExW)};
#endif

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HFONT font) {
  HWND child = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return child;
}

// Parlanta's main window as its design gives it (at 96 DPI), with none of its logic.
HWND MakeControls(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
#ifdef BARE_WINDOW_IMPORTED
  if (kImported[0] != nullptr) InitCommonControlsEx(&controls);
#else
  // Loaded here, not imported: the plain bare window stays without it.
  using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<Init>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("comctl32.dll"), "InitCommonControlsEx")));
  if (init) init(&controls);
#endif
  forms::Mark("common controls started");
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "BareOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "BareOwner", "Bare", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 400, 400, 0,
                               0, nullptr, nullptr, instance, nullptr);
  ShowWindow(owner, SW_SHOWNOACTIVATE);
  forms::Mark("application window");
  HWND window = CreateWindowExA(0, "BareWindow", "Bare window", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 10, 337,
                                205, owner, nullptr, instance, nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  forms::Mark("main form window");
  HWND group = Child(window, "BUTTON", "Checklist", BS_GROUPBOX, 8, 8, 313, 105, font);
  Child(group, "COMBOBOX", "Please select an aircraft", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 8, 20, 113, 221,
        font);
  forms::Mark("aircraft box made");
  Child(group, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM, 229, 19, 73, 33, font);
  forms::Mark("volume bar made");
  Child(group, "COMBOBOX", "Select audio device", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 136, 20, 81, 221, font);
  forms::Mark("device box made");
  Child(group, "STATIC", "Volume", SS_LEFT, 237, 8, 35, 13, font);
  HFONT bold = CreateFontA(-19, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  Child(group, "STATIC", "", SS_LEFT, 8, 58, 297, 25, bold);
  Child(group, "STATIC", "", SS_LEFT | SS_ENDELLIPSIS, 8, 84, 297, 15, font);
  forms::Mark("labels made");
  HWND misc = Child(window, "BUTTON", "Misc.", BS_GROUPBOX, 8, 120, 313, 49, font);
  Child(misc, "BUTTON", "Config", BS_PUSHBUTTON, 32, 16, 89, 25, font);
  Child(misc, "BUTTON", "Show Checklists", BS_PUSHBUTTON, 184, 16, 89, 25, font);
  forms::Mark("buttons made");
  return window;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  forms::Mark("WinMain");
  const bool polling = std::strstr(commandLine, "wait") != nullptr;
  const bool controls = std::strstr(commandLine, "controls") != nullptr;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "BareWindow";
  RegisterClassA(&wc);
  HWND window = controls ? MakeControls(instance)
                         : CreateWindowExA(0, "BareWindow", "Bare window", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10,
                                           10, 337, 205, nullptr, nullptr, instance, nullptr);
  forms::Mark("window created");
  ShowWindow(window, SW_SHOW);
  forms::Mark("main window shown");
  MSG message;
  if (polling) {
    // Loaded here, not imported, as comctl32 above and as Parlanta does.
    using Period = UINT(WINAPI*)(UINT);
    HMODULE winmm = LoadLibraryA("winmm.dll");
    const auto begin = reinterpret_cast<Period>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
    const auto end = reinterpret_cast<Period>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
    if (begin) begin(1);
    bool quit = false;
    while (!quit) {
      Sleep(1);
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) quit = true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    if (end) end(1);
    return 0;
  }
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
