#pragma once
// Which entries of the checklist root are aircraft, and in which order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace catalogue {

// One entry of a folder listing, as the file system reports it.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool hidden = false;
  bool system = false;
  std::uint64_t size = 0;  // bytes, for files
};

// Compares two names: negative, zero or positive, as strcmp does.
using NameCollation = std::function<int(const std::string&, const std::string&)>;

// The aircraft among the entries: visible folders other than ".", ".." and
// "example_folder" (compared exactly), sorted by the collation (which ignores case).
std::vector<std::string> SelectAircraft(const std::vector<FolderEntry>& entries, const NameCollation& collation);

// An ignore-case collation on plain bytes, for platforms without a locale's own.
int CompareIgnoringCase(const std::string& a, const std::string& b);

}  // namespace catalogue
