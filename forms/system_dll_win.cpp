#include "forms/system_dll.h"

#include <string>

namespace forms {

void* SystemFunctionAddress(const wchar_t* dll, const char* name) noexcept {
  try {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
    // Kept to the end of the process, as an import would be; loading it again
    // only counts up.
    const HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace forms
