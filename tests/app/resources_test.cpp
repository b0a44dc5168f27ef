// What Windows reads from Parlanta.exe before it runs a line of it: the
// version that Explorer's properties and crash reports show (through the same
// functions Explorer uses), and the manifest's requests.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "forms/handles.h"

namespace app {
namespace {

// The program under test; CMake gives its path (a Linux path under Wine,
// whose drive Z: is the root).
std::string ProgramPath() {
  std::string path = PARLANTA_PROGRAM_PATH;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  return path;
}

class ProgramVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(ProgramPath().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << ProgramPath();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(ProgramPath().c_str(), 0, size, data_.data()));
  }
  std::string Text(const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(data_.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
    return std::string(value);
  }
  std::vector<char> data_;
};

TEST_F(ProgramVersion, NamesTheProgramAndTheProjectsVersion) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(PARLANTA_VERSION_MINOR, PARLANTA_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const std::string version = PARLANTA_VERSION_TEXT;
  const struct {
    const char* name;
    std::string want;
  } texts[] = {
      {"ProductName", "Parlanta"},          {"FileDescription", "Parlanta - reads cockpit checklists aloud"},
      {"ProductVersion", version},          {"FileVersion", version + ".0.0"},
      {"OriginalFilename", "Parlanta.exe"},
  };
  for (const auto& t : texts) EXPECT_EQ(Text(t.name), t.want) << t.name;
}

TEST(ProgramManifest, AsksForWhatTheProgramNeeds) {
  const forms::ModuleHandle program(LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(program);
  HRSRC found = FindResourceA(program.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(program.get(), found)));
  const std::string manifest(bytes, SizeofResource(program.get(), found));

  const char* wanted[] = {
      R"(level="asInvoker")",
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
      R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
      ">true</dpiAware>",
      ">PerMonitorV2, System</dpiAwareness>",
  };
  for (const char* text : wanted) EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace app
