#pragma once
// The volume bar's position as settings.ini keeps it under `volume`: written
// at shut-down, read at start-up. Portable; pure.

#include <string_view>

namespace app {

inline constexpr int kDefaultVolume = 100;

// The saved volume: decimal text from 0 to 100. Anything else (no value,
// blanks, a word, a number out of range) gives kDefaultVolume, the position
// every start had before the volume was kept.
int StoredVolume(std::string_view text);

}  // namespace app
