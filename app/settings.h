#pragma once
// settings.ini beside the executable, through the system's private-profile
// functions. Nothing is cached: every Read goes to the file at that moment, so
// an operation sees what another one wrote a moment before. Each operation
// that touches the settings makes its own SettingsFile and lets it go when it
// returns. GUI thread only.

#include <string>

namespace app {

class SettingsFile {
 public:
  static constexpr const char* kSection = "Settings";

  // appDir ends in a backslash.
  explicit SettingsFile(const std::string& appDir);
  const std::string& Path() const { return path_; }

  // The value, or empty text when the key or the file is missing.
  std::string Read(const char* key) const;
  // Stores the value, creating the file, section or key as needed; throws
  // forms::FileWriteError naming the file when the write does not succeed.
  void Write(const char* key, const std::string& value) const;

 private:
  std::string path_;
};

}  // namespace app
