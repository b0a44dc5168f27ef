#include "catalogue/fields.h"

namespace catalogue {

std::string GetField(std::string_view text, char separator, std::uint8_t n) {
  if (n == 0 || text.empty()) return {};
  unsigned field = 1;
  std::string_view rest = text;
  while (true) {
    const auto at = rest.find(separator);
    if (at == std::string_view::npos) break;  // rest is the last field
    if (field == n) return std::string(rest.substr(0, at));
    rest.remove_prefix(at + 1);
    ++field;
  }
  return field == n ? std::string(rest) : std::string();
}

}  // namespace catalogue
