#pragma once
// Splitting one line of checklists.txt into its ":"-separated fields.

#include <cstdint>
#include <string>
#include <string_view>

namespace catalogue {

// Field n (counted from 1) of text split at the one-character separator:
// the text between the (n-1)-th and the n-th separator. Empty when the text has
// fewer than n fields, when the text is empty, and for n = 0.
std::string GetField(std::string_view text, char separator, std::uint8_t n);

}  // namespace catalogue
