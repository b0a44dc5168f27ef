#include <gtest/gtest.h>

#include "forms/dpi.h"

namespace forms {
namespace {

TEST(ScaleForDpi, ScalesDesignPixelsToTheNearestScreenPixel) {
  struct Case {
    int design, dpi, want;
  } cases[] = {
      {331, 96, 331},  {160, 96, 160},                    // the design itself
      {331, 120, 414}, {331, 144, 497}, {160, 144, 240},  // 413.75, 496.5 (a half goes up), 240
      {181, 144, 272}, {167, 144, 251},                   // the Config dialog: 271.5, 250.5
      {13, 120, 16},   {25, 120, 31},   {8, 168, 14},     // 16.25, 31.25, 14.0
      {-7, 144, -11},  {-5, 120, -6},                     // -10.5, -6.25: halves away from zero too
      {0, 144, 0},     {331, 192, 662}, {1, 72, 1},       // nothing; 200 %; below the design
      {200, 0, 200},   {200, -5, 200},                    // no DPI: the design's
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.design, c.dpi), c.want) << c.design << " at " << c.dpi;
}

TEST(ScaleForDpi, ScalesEachEdgeOfARectangleOnItsOwn) {
  // The volume bar of the main window.
  EXPECT_EQ(ScaleForDpi(DesignRect{229, 19, 73, 33}, 144), (DesignRect{344, 29, 110, 50}));
  EXPECT_EQ(ScaleForDpi(DesignRect{229, 19, 73, 33}, 96), (DesignRect{229, 19, 73, 33}));
}

TEST(ScaleFontHeightForDpi, ScalesTowardZeroSoTextNeverOutgrowsItsBox) {
  struct Case {
    int design, dpi, want;
  } cases[] = {
      {-11, 96, -11},  {-11, 120, -13}, {-11, 144, -16},  // 8 points at 96, 120 and 144 DPI
      {-19, 144, -28}, {-19, 192, -38},                   // the title label: -28.5, exactly -38
      {13, 144, 19},   {13, 120, 16},                     // cell heights: 19.5, 16.25
      {-11, 0, -11},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleFontHeightForDpi(c.design, c.dpi), c.want) << c.design << " at " << c.dpi;
}

TEST(ChooseWindowDpi, PrefersTheWindowsOwnThenTheSystemsThenTheDesign) {
  struct Case {
    int windowDpi, systemDpi, want;
  } cases[] = {
      {144, 96, 144},  // per-monitor: the window's monitor, whatever the system's is
      {0, 120, 120},   // no per-window answer (Windows 7): the system DPI
      {0, 0, 96},      // no answer at all
      {-1, -1, 96},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseWindowDpi(c.windowDpi, c.systemDpi), c.want);
}

}  // namespace
}  // namespace forms
