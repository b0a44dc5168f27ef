#pragma once
// Win32 only. The folders and files that the catalogue's disk tests lay out
// under a temporary folder, and their removal. The test's thread.

#include <windows.h>

#include <string>

#include "forms/handles.h"

namespace catalogue {

// <temp>\parlanta-<name>-<process id>\ (made; ends in a backslash).
inline std::string MakeTempFolder(const std::string& name) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  const std::string folder =
      std::string(base) + "parlanta-" + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// A new file at path with the content; false when it cannot be created.
inline bool WriteTestFile(const std::string& path, const std::string& content) {
  const forms::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  return true;
}

// The folder (ending in a backslash) and everything below it, hidden,
// system and read-only entries too.
inline void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  if (const forms::FindHandle find(FindFirstFileA((folder + "*").c_str(), &data)); find) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path + "\\");
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(find.get(), &data));
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace catalogue
