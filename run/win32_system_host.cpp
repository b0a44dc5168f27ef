#include "run/win32_system_host.h"

#include <windows.h>

#include "catalogue/folders.h"

namespace run {

void Win32SystemHost::SleepOneMillisecond() { ::Sleep(1); }

std::uint32_t Win32SystemHost::TickCount() { return ::GetTickCount(); }

bool Win32SystemHost::FileExists(const std::string& path) { return catalogue::FileExists(path); }

bool Win32SystemHost::FolderExists(const std::string& path) { return catalogue::FolderExists(path); }

}  // namespace run
