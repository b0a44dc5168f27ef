#include "audio/win/com.h"

#include "forms/system_dll.h"

namespace audio::win {
namespace {

template <typename Function>
Function Ole32(const char* name) noexcept {
  return forms::SystemFunction<Function>(L"ole32.dll", name);
}

}  // namespace

HRESULT ComInitialize(DWORD model) noexcept {
  static const auto initialize = Ole32<decltype(&::CoInitializeEx)>("CoInitializeEx");
  return initialize ? initialize(nullptr, model) : E_NOTIMPL;
}

void ComUninitialize() noexcept {
  static const auto uninitialize = Ole32<decltype(&::CoUninitialize)>("CoUninitialize");
  if (uninitialize) uninitialize();
}

HRESULT ComCreateInstance(REFCLSID type, REFIID wanted, void** made) noexcept {
  static const auto create = Ole32<decltype(&::CoCreateInstance)>("CoCreateInstance");
  if (create == nullptr) {
    *made = nullptr;
    return E_NOTIMPL;
  }
  return create(type, nullptr, CLSCTX_ALL, wanted, made);
}

void ComTaskMemFree(void* memory) noexcept {
  static const auto release = Ole32<decltype(&::CoTaskMemFree)>("CoTaskMemFree");
  if (release && memory) release(memory);
}

void ComClearPropVariant(PROPVARIANT* value) noexcept {
  static const auto clear = Ole32<decltype(&::PropVariantClear)>("PropVariantClear");
  if (clear) clear(value);
}

}  // namespace audio::win
