#pragma once
// A function of a system DLL, loaded when it is first wanted instead of
// imported. Wine loads and starts every imported DLL, and each DLL those
// import, before the program's first line runs: a DLL that start-up does not
// need (COM for the sound threads, the shell for the tray icon) would only
// make the window come later. Looked up in the system folder alone, never
// beside the program; nullptr when the DLL or the function is not there.

#include <windows.h>

namespace forms {

void* SystemFunctionAddress(const wchar_t* dll, const char* name) noexcept;

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) noexcept {
  return reinterpret_cast<Function>(SystemFunctionAddress(dll, name));
}

}  // namespace forms
