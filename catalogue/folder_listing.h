#pragma once
// One listing of a folder, and the entry in it that a lookup of a path would
// reach. Listing a folder once and looking names up in the listing costs far
// less than asking the file system about each name (under Wine every question
// is a trip to the wineserver). Portable; pure functions.

#include <string_view>
#include <vector>

#include "catalogue/aircraft.h"

namespace catalogue {

enum class ListingState {
  Listed,
  Missing,     // no folder of that name (nothing there, or a file)
  Unreadable,  // a folder that cannot be listed (no permission, a device error)
};

struct FolderListing {
  ListingState state = ListingState::Missing;
  std::vector<FolderEntry> entries;  // without "." and ".."
};

// True when the texts differ at most in the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The entry that opening folder + "\" + name reaches: the entry of exactly
// that name, else the first whose name differs from it only in the case of
// ASCII letters (Windows compares names ignoring case; Wine, on a file system
// that keeps both, takes the exact name first). Null when none.
const FolderEntry* FindEntry(const FolderListing& listing, std::string_view name);

// The same for a file (a folder of that name does not count) and a folder.
bool HasFile(const FolderListing& listing, std::string_view name);
bool HasFolder(const FolderListing& listing, std::string_view name);

}  // namespace catalogue
