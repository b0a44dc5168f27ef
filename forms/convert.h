#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

// Optionally signed decimal text to a 32-bit integer; throws ConversionError
// for empty, non-numeric or out-of-range text (blanks count as non-numeric).
std::int32_t StrToInt(std::string_view text);

}  // namespace forms
