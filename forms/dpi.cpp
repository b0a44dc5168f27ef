#include "forms/dpi.h"

#include <cstdint>

namespace forms {

int ScaleForDpi(int designValue, int dpi) {
  if (dpi <= 0) dpi = kDesignDpi;
  const std::int64_t product = static_cast<std::int64_t>(designValue) * dpi;
  const std::int64_t half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}

int ScaleFontHeightForDpi(int designHeight, int dpi) {
  if (dpi <= 0) dpi = kDesignDpi;
  // Integer division truncates toward zero, for either sign.
  return static_cast<int>(static_cast<std::int64_t>(designHeight) * dpi / kDesignDpi);
}

DesignRect ScaleForDpi(const DesignRect& design, int dpi) {
  return {ScaleForDpi(design.left, dpi), ScaleForDpi(design.top, dpi), ScaleForDpi(design.width, dpi),
          ScaleForDpi(design.height, dpi)};
}

int ChooseWindowDpi(int windowDpi, int systemDpi) {
  if (windowDpi > 0) return windowDpi;
  if (systemDpi > 0) return systemDpi;
  return kDesignDpi;
}

}  // namespace forms
