#include "forms/system_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace forms {
namespace {

TEST(SystemErrorText, NamesTheCallTheCodeAndTheWording) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {LastErrorText("CreateWindowExA", 1407), "CreateWindowExA failed: error 1407"},
      {LastErrorText("RegisterClassExA", 0), "RegisterClassExA failed: error 0"},
      {LastErrorText("CreateFileMappingA", 5, "Access denied.\r\n"),
       "CreateFileMappingA failed: error 5 (Access denied.)"},
      {LastErrorText("CreateFontA", 8, " \r\n"), "CreateFontA failed: error 8"},
      {LastErrorText("CreateEventA", 4294967295u), "CreateEventA failed: error 4294967295"},
      // HRESULTs are negative as numbers and read as hexadecimal.
      {HresultText("IAudioClient::Initialize", static_cast<std::int32_t>(0x88890008u)),
       "IAudioClient::Initialize failed: HRESULT 0x88890008"},
      {HresultText("CoCreateInstance", static_cast<std::int32_t>(0x80040154u), "Class not registered\r\n"),
       "CoCreateInstance failed: HRESULT 0x80040154 (Class not registered)"},
      {HresultText("IAudioClient::Start", 1), "IAudioClient::Start failed: HRESULT 0x00000001"},
      {FailureText("std::thread (the mixing thread)", "Resource temporarily unavailable\n"),
       "std::thread (the mixing thread) failed: Resource temporarily unavailable"},
      {FailureText("MapViewOfFile", ""), "MapViewOfFile failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST(TraceCurrentException, NamesWhatWasThrown) {
  struct Case {
    void (*raise)();
    const char* expected;
  } cases[] = {
      {[] { throw std::runtime_error("Resource temporarily unavailable"); },
       "std::thread failed: Resource temporarily unavailable"},
      {[] { throw 7; }, "std::thread failed: an exception of no standard type"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
    } catch (...) {
      EXPECT_EQ(TraceCurrentException("std::thread"), c.expected);
    }
  }
}

#ifdef _WIN32
// A real failure: a window of a class nobody registered (Windows says 1407,
// Wine 1411). The line carries the system's code and wording, and the caller
// can still read the code afterwards.
TEST(TraceLastError, KeepsTheCodeOfARealFailure) {
  SetLastError(ERROR_SUCCESS);
  HWND window = CreateWindowExA(0, "Parlanta.NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_EQ(window, nullptr);
  const DWORD failure = GetLastError();
  ASSERT_NE(failure, 0u);
  const std::string line = TraceLastError("CreateWindowExA");
  EXPECT_EQ(GetLastError(), failure);
  EXPECT_EQ(line.rfind("CreateWindowExA failed: error " + std::to_string(failure) + " (", 0), 0u) << line;
  EXPECT_EQ(line.back(), ')') << line;
}

TEST(TraceHresult, AddsTheSystemsWording) {
  const std::string line = TraceHresult("CoCreateInstance", E_OUTOFMEMORY);
  EXPECT_EQ(line.rfind("CoCreateInstance failed: HRESULT 0x8007000E (", 0), 0u) << line;
  EXPECT_EQ(line.back(), ')') << line;
}
#endif

}  // namespace
}  // namespace forms
