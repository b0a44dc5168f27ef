#include "run/win32_system_host.h"

#include <windows.h>

namespace run {

void Win32SystemHost::SleepOneMillisecond() { ::Sleep(1); }

std::uint32_t Win32SystemHost::TickCount() { return ::GetTickCount(); }

bool Win32SystemHost::FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32SystemHost::FolderExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace run
