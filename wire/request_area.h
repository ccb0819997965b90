// The request area's layout, shared by the session and any partner that carries it out.
// Records lie back to back from the first byte, unaligned, all numbers little-endian:
//   read:  kind 1, offset, size n, destination, then n reply bytes   (16 + n bytes)
//   write: kind 2, offset, size n, then n data bytes                 (12 + n bytes)
// A 4-byte kind of 0 ends the list.
#pragma once

#include <cstdint>

namespace request_area {

inline constexpr std::uint32_t kAreaBytes = 0x8000;
// The session never uses more than this, the list end included; the last 256 bytes of
// the area are never written.
inline constexpr std::uint32_t kUsableBytes = 0x7F00;

inline constexpr std::uint32_t kKindEnd = 0;
inline constexpr std::uint32_t kKindRead = 1;
inline constexpr std::uint32_t kKindWrite = 2;

inline constexpr std::uint32_t kReadHeaderBytes = 16;
inline constexpr std::uint32_t kWriteHeaderBytes = 12;
inline constexpr std::uint32_t kListEndBytes = 4;

// Field positions inside a record header.
inline constexpr std::uint32_t kKindAt = 0;
inline constexpr std::uint32_t kOffsetAt = 4;
inline constexpr std::uint32_t kSizeAt = 8;
inline constexpr std::uint32_t kDestinationAt = 12;

inline constexpr const char* kMessageName = "FsasmLib:IPC";
inline constexpr const char* kWindowClass = "UIPCMAIN";
inline constexpr const char* kFallbackWindowClass = "FS98MAIN";

}  // namespace request_area
