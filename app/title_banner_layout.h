#pragma once
// The title banner's portable part: where it goes on a monitor, how large it
// is at the monitor's DPI, and how it fades. Sizes are given at 96 DPI and
// scaled, so the banner looks the same on every monitor. Any thread.

#include <cstdint>

namespace app {

struct BannerRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const BannerRect&) const = default;
};

inline constexpr unsigned kBaseDpi = 96;
inline constexpr int kBannerFontPoints = 20;
inline constexpr int kBannerPaddingX = 28;  // around the text, at 96 DPI
inline constexpr int kBannerPaddingY = 12;
inline constexpr int kBannerTopGap = 48;   // from the top of the work area
inline constexpr int kBannerSideGap = 16;  // the least room left at either side

// Fully shown this long, then fading out over kBannerFadeMs.
inline constexpr std::uint32_t kBannerHoldMs = 4000;
inline constexpr std::uint32_t kBannerFadeMs = 600;
inline constexpr std::uint8_t kBannerOpaque = 235;  // the simulator shows a little through

// A length at 96 DPI, at this DPI (rounded to the nearest pixel).
int ScaleForDpi(int length, unsigned dpi) noexcept;
// The font's height for CreateFont (negative: the character height).
int BannerFontHeight(unsigned dpi) noexcept;

// The banner's place for a text of that size: centred across the work area,
// near its top, no wider than the work area leaves (the text is then cut with
// an ellipsis).
BannerRect PlaceBanner(const BannerRect& workArea, int textWidth, int textHeight, unsigned dpi) noexcept;

// The banner's opacity this long after the title came, 0 once it has faded.
std::uint8_t BannerAlpha(std::uint32_t elapsedMs) noexcept;
constexpr bool BannerFaded(std::uint32_t elapsedMs) noexcept { return elapsedMs >= kBannerHoldMs + kBannerFadeMs; }

}  // namespace app
