#pragma once
// The line rules of checklists.txt.

#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// Splits 8-bit text into lines, byte for byte: CR LF, a lone LF and a lone CR
// each end a line; a last line without a line end counts, a line end at the
// very end adds no empty line; empty lines are kept; a NUL byte ends the text;
// a byte-order mark is not special.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace catalogue
