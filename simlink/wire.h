#pragma once
// The shape of the link on the wire: the names both sides agree on, the size of
// the shared area and the layout of the request records in it. No Win32 here,
// so the layout is tested natively.
//
// Records lie one after another from the first byte of the area, without
// padding; every number is a little-endian 32-bit value.
//   read:  type 1 | offset | size | destination (32 bits) | size bytes of data
//   write: type 2 | offset | size | size bytes of data
// A 32-bit zero after the last record ends the batch.

#include <array>
#include <cstddef>
#include <cstdint>

namespace simlink {

inline constexpr const char kServerWindowClass[] = "UIPCMAIN";
inline constexpr const char kFallbackWindowClass[] = "FS98MAIN";
inline constexpr const char kMessageName[] = "FsasmLib:IPC";

inline constexpr std::uint32_t kAreaSize = 0x8000;
// Requests plus the end marker stay below this; the last 256 bytes of the area
// never hold requests.
inline constexpr std::uint32_t kQueueLimit = 0x7F00;

inline constexpr std::uint32_t kReadType = 1;
inline constexpr std::uint32_t kWriteType = 2;
inline constexpr std::uint32_t kReadHeaderSize = 16;
inline constexpr std::uint32_t kWriteHeaderSize = 12;
inline constexpr std::uint32_t kEndMarkerSize = 4;

// Field positions inside a record header.
inline constexpr std::uint32_t kTypeField = 0;
inline constexpr std::uint32_t kOffsetField = 4;
inline constexpr std::uint32_t kSizeField = 8;
inline constexpr std::uint32_t kDestinationField = 12;

// Offsets of the simulator's space that the link itself uses.
inline constexpr std::uint32_t kServerVersionOffset = 0x3304;
inline constexpr std::uint32_t kSimVersionOffset = 0x3308;
inline constexpr std::uint32_t kClientVersionOffset = 0x330A;
inline constexpr std::uint32_t kOldestServerVersion = 0x19980005;
inline constexpr std::uint32_t kSimVersionMark = 0xFADE;

// The name of both the shared area and the atom that carries it to the server:
// "FsasmLib:IPC:<process id>:1", hexadecimal in upper case without leading
// zeros, ending in a zero byte.
using AreaNameText = std::array<char, 32>;
AreaNameText AreaName(std::uint32_t processId) noexcept;

inline void StoreU32(std::byte* at, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

inline std::uint32_t LoadU32(const std::byte* at) noexcept {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

}  // namespace simlink
