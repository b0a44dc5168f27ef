#pragma once
// The one home of the program's Win32 handle owners. UniqueHandle owns one
// handle and closes it when it goes; it is move-only, so nothing is closed
// twice. A traits type per kind of handle names the handle's type, its "no
// handle" value and how it is closed. Every owner spells its accessors alike:
// get(), reset(), release() and explicit operator bool ("holds a handle").
//
// Any thread; an owner is used by one thread at a time, and a window or a
// device context only on the thread that made it.

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace forms {

// Traits: `using Handle = ...;`, `static Handle None() noexcept` (constexpr
// where the value allows it) and `static void Close(Handle) noexcept`, which
// is called only for a handle other than None().
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  constexpr UniqueHandle() noexcept : handle_(Traits::None()) {}
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::None(); }
  // Closes the handle held, if any, and holds `handle` instead.
  void reset(Handle handle = Traits::None()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::None()) Traits::Close(old);
  }
  // Gives the handle up without closing it.
  Handle release() noexcept { return std::exchange(handle_, Traits::None()); }

 private:
  Handle handle_;
};

// Kernel objects whose "no handle" is null: events, mutexes, threads,
// processes, file mappings.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { CloseHandle(handle); }
};

// Kernel objects whose "no handle" is INVALID_HANDLE_VALUE: files
// (CreateFile) and tool-help snapshots.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { CloseHandle(handle); }
};

// A search of a folder (FindFirstFile); "no handle" is INVALID_HANDLE_VALUE.
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { FindClose(handle); }
};

// One reference to a global atom (GlobalAddAtom).
struct GlobalAtomTraits {
  using Handle = ATOM;
  static constexpr Handle None() noexcept { return 0; }
  static void Close(Handle atom) noexcept { GlobalDeleteAtom(atom); }
};

// A mapped view of a file mapping (MapViewOfFile).
struct MappedViewTraits {
  using Handle = void*;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle view) noexcept { UnmapViewOfFile(view); }
};

// A window of the owner's own making, destroyed unless the system has
// destroyed it already (with its parent or owner).
struct WindowTraits {
  using Handle = HWND;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle window) noexcept {
    if (IsWindow(window)) DestroyWindow(window);
  }
};

// Fonts, brushes and the other GDI objects (DeleteObject).
template <typename Object>
struct GdiObjectTraits {
  using Handle = Object;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle object) noexcept { DeleteObject(object); }
};

// A device context of the owner's own making (CreateCompatibleDC).
struct MemoryDcTraits {
  using Handle = HDC;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle dc) noexcept { DeleteDC(dc); }
};

struct IconTraits {
  using Handle = HICON;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle icon) noexcept { DestroyIcon(icon); }
};

struct MenuTraits {
  using Handle = HMENU;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle menu) noexcept { DestroyMenu(menu); }
};

struct ImageListTraits {
  using Handle = HIMAGELIST;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle list) noexcept { ImageList_Destroy(list); }
};

// A library loaded with LoadLibrary.
struct ModuleTraits {
  using Handle = HMODULE;
  static constexpr Handle None() noexcept { return nullptr; }
  static void Close(Handle module) noexcept { FreeLibrary(module); }
};

using KernelHandle = UniqueHandle<KernelHandleTraits>;
using FileHandle = UniqueHandle<FileHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using GlobalAtom = UniqueHandle<GlobalAtomTraits>;
using MappedView = UniqueHandle<MappedViewTraits>;
using WindowHandle = UniqueHandle<WindowTraits>;
using FontHandle = UniqueHandle<GdiObjectTraits<HFONT>>;
using BrushHandle = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using MemoryDcHandle = UniqueHandle<MemoryDcTraits>;
using IconHandle = UniqueHandle<IconTraits>;
using MenuHandle = UniqueHandle<MenuTraits>;
using ImageListHandle = UniqueHandle<ImageListTraits>;
using ModuleHandle = UniqueHandle<ModuleTraits>;

// A window's device context (GetDC; the screen's for a null window), given
// back with ReleaseDC. Not a UniqueHandle: giving it back needs the window as
// well as the handle. Neither movable nor copyable: it lives in one scope.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace forms
