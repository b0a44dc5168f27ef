#pragma once
// Design pixels and screen pixels. Every form and control is laid out in
// design pixels, the pixels of a 96 DPI screen; the form layer turns them into
// the pixels of the window's monitor when it creates the window and again when
// the window reaches a monitor of another DPI. Sizes are always scaled from
// the design, never from the previous scale, so moving back and forth between
// monitors never drifts. Portable; any thread.

namespace forms {

inline constexpr int kDesignDpi = 96;

// A rectangle relative to the parent's client area: left, top, width, height.
struct DesignRect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const DesignRect&, const DesignRect&) = default;
};

// value × dpi / 96, rounded to the nearest pixel, halves away from zero (as
// the system's MulDiv does), so that negative font heights scale like
// positive sizes. A dpi of 0 or less counts as the design's.
int ScaleForDpi(int designValue, int dpi);
// Each of left, top, width and height scaled on its own.
DesignRect ScaleForDpi(const DesignRect& design, int dpi);

// A font height (negative: the character height, positive: the cell height)
// scaled toward zero, never up: text then never grows faster than the box
// around it, so a text that fits the design fits at every DPI. It matches
// the system's own point sizes: the design's 8 points (-11 pixels) become
// -13 at 120 DPI and -16 at 144 DPI.
int ScaleFontHeightForDpi(int designHeight, int dpi);

// The DPI a window is laid out for, from what the system answers: the
// window's own DPI where the system can tell it (Windows 10 1607 and later),
// otherwise the system DPI (Windows 7 to 10 1511, where the program is
// system-aware), otherwise the design's. Answers of 0 or less mean "no answer".
int ChooseWindowDpi(int windowDpi, int systemDpi);

}  // namespace forms
