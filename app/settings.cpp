#include "app/settings.h"

#include <windows.h>

#include "forms/errors.h"

namespace app {

SettingsFile::SettingsFile(const std::string& appDir) : path_(appDir + "settings.ini") {}

std::string SettingsFile::Read(const char* key) const {
  std::string value(256, '\0');
  while (true) {
    const DWORD length =
        GetPrivateProfileStringA(kSection, key, "", value.data(), static_cast<DWORD>(value.size()), path_.c_str());
    // A value that filled the buffer may have been cut: try again with more room.
    if (length + 1 < value.size() || value.size() >= (1u << 20)) {
      value.resize(length);
      return value;
    }
    value.resize(value.size() * 4);
  }
}

void SettingsFile::Write(const char* key, const std::string& value) const {
  if (!WritePrivateProfileStringA(kSection, key, value.c_str(), path_.c_str())) throw forms::FileWriteError(path_);
}

}  // namespace app
