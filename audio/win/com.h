#pragma once
// Owners of what COM hands the sound library: interface pointers, the
// thread's apartment, memory to free. (Its Win32 handles have their owners in
// forms/handles.h.)

#include <windows.h>
#include <objbase.h>
#include <propidl.h>

#include <string>
#include <utility>

namespace audio::win {

// COM's functions, from ole32 loaded on their first call (forms/system_dll.h):
// the sound threads want COM, the window does not. Without ole32 they fail
// (E_NOTIMPL) and free nothing.
HRESULT ComInitialize(DWORD model) noexcept;
void ComUninitialize() noexcept;
HRESULT ComCreateInstance(REFCLSID type, REFIID wanted, void** made) noexcept;
void ComTaskMemFree(void* memory) noexcept;
void ComClearPropVariant(PROPVARIANT* value) noexcept;

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For functions that return a new reference through T**.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, undone at scope end when this call did it.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) : hr_(ComInitialize(model)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) ComUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // A thread that already has COM in the other model can still use it.
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

// Memory that COM hands out and the caller frees (CoTaskMemFree).
template <typename T>
class CoTaskMem {
 public:
  CoTaskMem() = default;
  ~CoTaskMem() { ComTaskMemFree(p_); }
  CoTaskMem(const CoTaskMem&) = delete;
  CoTaskMem& operator=(const CoTaskMem&) = delete;
  T* get() const { return p_; }
  T** Put() {
    ComTaskMemFree(p_);
    p_ = nullptr;
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// The wide text of the device API as the program's UTF-8 (forms/text.h), and back.
std::string NarrowText(const wchar_t* text);
std::wstring WideText(const char* text);

}  // namespace audio::win
