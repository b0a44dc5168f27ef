#include "forms/convert.h"

#include <charconv>

#include "forms/errors.h"

namespace forms {

std::int32_t StrToInt(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars takes no sign of its own for unsigned text; parse the magnitude
  // wide so that INT32_MIN still fits.
  std::int64_t magnitude = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, magnitude);
  if (digits.empty() || digits.front() == '-' || ec != std::errc() || ptr != end)
    throw ConversionError(std::string(text));
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) throw ConversionError(std::string(text));
  return static_cast<std::int32_t>(value);
}

}  // namespace forms
