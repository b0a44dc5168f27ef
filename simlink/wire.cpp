#include "simlink/wire.h"

#include <cstdio>

namespace simlink {

AreaNameText AreaName(std::uint32_t processId) noexcept {
  AreaNameText name{};
  std::snprintf(name.data(), name.size(), "%s:%X:%X", kMessageName, static_cast<unsigned>(processId), 1u);
  return name;
}

}  // namespace simlink
