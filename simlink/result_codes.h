#pragma once
// The link's result codes with their fixed texts, and the simulator numbers.
// Every link operation but SimLinkClose sets one of these codes.

#include <array>
#include <cstdint>
#include <string_view>

namespace simlink {

enum class SimLinkCode : std::uint32_t {
  kOk = 0,
  kAlreadyOpen = 1,
  kNoServer = 2,
  kMessageNotRegistered = 3,
  kAtomNotCreated = 4,
  kMappingNotCreated = 5,
  kViewNotMapped = 6,
  kWrongServer = 7,
  kWrongSimulator = 8,
  kNotOpen = 9,
  kNothingQueued = 10,
  kTimedOut = 11,
  kSendFailed = 12,
  kBadData = 13,
  kNoSimOnServer = 14,
  kQueueFull = 15,
};

inline constexpr std::array<std::string_view, 16> SimLinkErrorTexts = {
    "Okay",
    "Attempt to Open when already Open",
    "Cannot link to FSUIPC or WideClient",
    "Failed to Register common message with Windows",
    "Failed to create Atom for mapping filename",
    "Failed to create a file mapping object",
    "Failed to open a view to the file map",
    "Incorrect version of FSUIPC, or not FSUIPC",
    "Sim is not version requested",
    "Call cannot execute, link not Open",
    "Call cannot execute: no requests accumulated",
    "IPC timed out all retries",
    "IPC sendmessage failed all retries",
    "IPC request contains bad data",
    "Maybe running on WideClient, but FS not running on Server, or wrong FSUIPC",
    "Read or Write request cannot be added, memory for Process is full",
};

// The simulator asked for in SimLinkOpen and the number the server reports use
// one numbering; 0 asks for any.
inline constexpr std::array<std::string_view, 7> SimLinkSimNames = {
    "Any", "FS98", "FS2K", "CFS2", "CFS1", "FLY", "FS2002",
};

// The code's text; an out-of-range value gives an empty text.
constexpr std::string_view SimLinkErrorText(SimLinkCode code) noexcept {
  const auto index = static_cast<std::uint32_t>(code);
  return index < SimLinkErrorTexts.size() ? SimLinkErrorTexts[index] : std::string_view{};
}

}  // namespace simlink
