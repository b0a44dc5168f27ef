// Functions of system DLLs loaded on first use: found in the system folder,
// nullptr when the DLL or the function is not there.

#include <windows.h>

#include <gtest/gtest.h>

#include "forms/system_dll.h"

namespace {

TEST(SystemDll, FindsTheSystemsFunctionAndNothingThatIsNotThere) {
  using Tick = decltype(&::GetTickCount);
  const Tick tick = forms::SystemFunction<Tick>(L"kernel32.dll", "GetTickCount");
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(tick),
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")));
  EXPECT_GT(tick(), 0u);

  struct Missing {
    const wchar_t* dll;
    const char* name;
  };
  for (const Missing& missing :
       {Missing{L"kernel32.dll", "NoSuchFunctionAnywhere"}, Missing{L"no-such-library-here.dll", "GetTickCount"}}) {
    EXPECT_EQ(forms::SystemFunctionAddress(missing.dll, missing.name), nullptr) << missing.name;
  }
}

}  // namespace
