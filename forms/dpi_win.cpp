#include "forms/dpi_win.h"

#include "forms/dpi.h"
#include "forms/handles.h"

namespace forms {
namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// A function of user32 that older systems lack, or null.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return nullptr;
  // Through a generic function pointer: GetProcAddress's own type says nothing
  // of the arguments.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

GetDpiForWindowFunction GetDpiForWindowIfPresent() {
  static const auto function = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  return function;
}

AdjustWindowRectExForDpiFunction AdjustWindowRectExForDpiIfPresent() {
  static const auto function = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  return function;
}

int SystemDpi() {
  const WindowDc screen(nullptr);
  return screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  const auto getDpiForWindow = GetDpiForWindowIfPresent();
  const int windowDpi = getDpiForWindow && hwnd ? static_cast<int>(getDpiForWindow(hwnd)) : 0;
  return ChooseWindowDpi(windowDpi, windowDpi > 0 ? 0 : SystemDpi());
}

SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  RECT rect{0, 0, clientWidth, clientHeight};
  const auto adjustForDpi = AdjustWindowRectExForDpiIfPresent();
  if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace forms
