#pragma once
// Move-only owners of the Win32 handles the link holds: the global atom, the
// file mapping and its mapped view, events, and the link service's window.

#include <windows.h>

#include <utility>

namespace simlink {

template <typename Handle, typename Release>
class Owner {
 public:
  constexpr Owner() = default;
  explicit Owner(Handle handle) noexcept : handle(handle) {}
  ~Owner() { Reset(); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& other) noexcept : handle(std::exchange(other.handle, Handle{})) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle, Handle{}));
    return *this;
  }

  Handle Get() const noexcept { return handle; }
  explicit operator bool() const noexcept { return handle != Handle{}; }
  void Reset(Handle replacement = Handle{}) noexcept {
    if (handle != Handle{}) Release{}(handle);
    handle = replacement;
  }

 private:
  Handle handle{};
};

struct DeleteGlobalAtom {
  void operator()(ATOM atom) const noexcept { GlobalDeleteAtom(atom); }
};
struct CloseKernelHandle {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct UnmapView {
  void operator()(void* view) const noexcept { UnmapViewOfFile(view); }
};
struct DestroyOwnWindow {
  void operator()(HWND window) const noexcept { DestroyWindow(window); }
};

using GlobalAtom = Owner<ATOM, DeleteGlobalAtom>;
// For handles whose "none" is null (file mappings, processes, events).
using KernelHandle = Owner<HANDLE, CloseKernelHandle>;
using MappedView = Owner<void*, UnmapView>;
// A window of this thread's own making.
using WindowHandle = Owner<HWND, DestroyOwnWindow>;

}  // namespace simlink
