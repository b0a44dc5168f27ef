#pragma once
// The 13 standard flight phases. One index names the same phase in both
// tables: the folder name on disk (and the browser's label) and the title shown
// while the checklist runs.

#include <array>
#include <string_view>

namespace catalogue {

inline constexpr int kPhaseCount = 13;

inline constexpr std::array<std::string_view, kPhaseCount> PhaseTitles = {
    "Receiving Aircraft",
    "Before Engine start",
    "After Engine start",
    "Taxi checklist",
    "Before Takeoff",
    "After Takeoff",
    "Cruise",
    "On Descend",
    "On Approach",
    "Before landing",
    "After landing",
    "Parking",
    "Termination",
};

inline constexpr std::array<std::string_view, kPhaseCount> PhaseFolders = {
    "receiving aircraft", "before start", "after start", "taxi",     "before takeoff",
    "after takeoff",      "cruise",       "descent",     "approach", "landing",
    "after landing",      "parking",      "termination",
};

}  // namespace catalogue
