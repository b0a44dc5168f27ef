#include "app/title_banner_layout.h"

#include <algorithm>
#include <cstdint>

namespace app {

int ScaleForDpi(int length, unsigned dpi) noexcept {
  const std::int64_t scaled = std::int64_t{length} * dpi;
  const std::int64_t half = kBaseDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi : (scaled - half) / kBaseDpi);
}

int BannerFontHeight(unsigned dpi) noexcept {
  return -static_cast<int>((std::int64_t{kBannerFontPoints} * dpi + 36) / 72);
}

BannerRect PlaceBanner(const BannerRect& workArea, int textWidth, int textHeight, unsigned dpi) noexcept {
  const int widest = std::max(0, workArea.width - 2 * ScaleForDpi(kBannerSideGap, dpi));
  BannerRect banner;
  banner.width = std::min(std::max(textWidth, 0) + 2 * ScaleForDpi(kBannerPaddingX, dpi), widest);
  banner.height = std::max(textHeight, 0) + 2 * ScaleForDpi(kBannerPaddingY, dpi);
  banner.left = workArea.left + (workArea.width - banner.width) / 2;
  banner.top = workArea.top + ScaleForDpi(kBannerTopGap, dpi);
  return banner;
}

std::uint8_t BannerAlpha(std::uint32_t elapsedMs) noexcept {
  if (elapsedMs <= kBannerHoldMs) return kBannerOpaque;
  if (BannerFaded(elapsedMs)) return 0;
  const std::uint32_t left = kBannerHoldMs + kBannerFadeMs - elapsedMs;
  return static_cast<std::uint8_t>(kBannerOpaque * left / kBannerFadeMs);
}

}  // namespace app
