#pragma once
// The title of a started checklist, shown in the simulator as a text message.
// GUI thread only (it uses the link).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace simlink {

inline constexpr std::uint32_t kMessageTextOffset = 0x3380;
inline constexpr std::uint32_t kMessageControlOffset = 0x32FA;
// Shows the text just written.
inline constexpr std::uint16_t kMessageControlShow = 3;

inline constexpr std::size_t kChecklistNameBufferSize = 1025;
// The server's message field at kMessageTextOffset is 128 bytes; a longer text
// would run into the offsets that follow it, so titles are cut to 127
// characters and always end in a zero byte.
inline constexpr std::size_t kMaxChecklistNameLength = 127;

using ChecklistNameBuffer = std::array<char, kChecklistNameBufferSize>;

// Zeroes the buffer and copies the title into it, cut to
// kMaxChecklistNameLength characters; returns the number of bytes to send (the
// text and its zero byte).
std::uint32_t FillChecklistName(std::string_view title, ChecklistNameBuffer& buffer) noexcept;

// Writes the title at kMessageTextOffset and then kMessageControlShow at
// kMessageControlOffset, in one batch. Results are not looked at: with the link
// closed nothing is sent, and a server that does not answer holds the caller
// for the link's whole time-out. Never throws; leaves nothing queued.
// In the Win32 library.
void SendChecklistName(std::string_view title) noexcept;

}  // namespace simlink
