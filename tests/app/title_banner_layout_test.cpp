// The title banner's place, size and fading, worked out apart from any window:
// monitors left of the primary one, a taskbar at the top, high DPI, a title
// wider than the screen.

#include "app/title_banner_layout.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(TitleBannerLayout, LengthsAndTheFontScaleWithTheMonitorsDpi) {
  struct Case {
    unsigned dpi;
    int gap, font;
  };
  for (const Case& c : {Case{96, 48, -27}, Case{120, 60, -33}, Case{144, 72, -40}, Case{192, 96, -53}}) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ScaleForDpi(kBannerTopGap, c.dpi), c.gap);
    EXPECT_EQ(BannerFontHeight(c.dpi), c.font);
  }
  EXPECT_EQ(ScaleForDpi(-11, 144), -17) << "rounded away from zero at the half";
}

TEST(TitleBannerLayout, SitsCentredNearTheTopOfTheWorkArea) {
  struct Case {
    const char* name;
    BannerRect workArea;
    int textWidth, textHeight;
    unsigned dpi;
    BannerRect expected;
  };
  const Case cases[] = {
      {"primary monitor", {0, 0, 1024, 768}, 200, 30, 96, {384, 48, 256, 54}},
      {"monitor left of the primary, 144 DPI", {-1920, 0, 1920, 1040}, 300, 45, 144, {-1152, 72, 384, 81}},
      {"taskbar at the top", {0, 40, 1280, 984}, 200, 30, 96, {512, 88, 256, 54}},
      {"title wider than the screen", {0, 0, 1024, 768}, 5000, 30, 96, {16, 48, 992, 54}},
      {"empty title", {0, 0, 1024, 768}, 0, 30, 96, {484, 48, 56, 54}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceBanner(c.workArea, c.textWidth, c.textHeight, c.dpi), c.expected);
  }
}

TEST(TitleBannerLayout, HoldsFourSecondsThenFadesOut) {
  struct Case {
    std::uint32_t elapsedMs;
    std::uint8_t alpha;
    bool faded;
  };
  for (const Case& c :
       {Case{0, kBannerOpaque, false}, Case{3999, kBannerOpaque, false}, Case{kBannerHoldMs, kBannerOpaque, false},
        Case{kBannerHoldMs + kBannerFadeMs / 2, 117, false}, Case{kBannerHoldMs + kBannerFadeMs - 1, 0, false},
        Case{kBannerHoldMs + kBannerFadeMs, 0, true}, Case{0xFFFFFFFF, 0, true}}) {
    SCOPED_TRACE(c.elapsedMs);
    EXPECT_EQ(BannerAlpha(c.elapsedMs), c.alpha);
    EXPECT_EQ(BannerFaded(c.elapsedMs), c.faded);
  }
}

}  // namespace
}  // namespace app
