#include "catalogue/folder_listing.h"

namespace catalogue {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const FolderEntry* FindEntry(const FolderListing& listing, std::string_view name) {
  const FolderEntry* caseFolded = nullptr;
  for (const FolderEntry& entry : listing.entries) {
    if (entry.name == name) return &entry;
    if (!caseFolded && EqualIgnoringAsciiCase(entry.name, name)) caseFolded = &entry;
  }
  return caseFolded;
}

bool HasFile(const FolderListing& listing, std::string_view name) {
  const FolderEntry* entry = FindEntry(listing, name);
  return entry && !entry->isFolder;
}

bool HasFolder(const FolderListing& listing, std::string_view name) {
  const FolderEntry* entry = FindEntry(listing, name);
  return entry && entry->isFolder;
}

}  // namespace catalogue
