// The request area's layout, shared by the session and any partner that carries it out.
// Records lie back to back from the first byte, unaligned, all numbers little-endian:
//   read:  kind 1, offset, size n, destination, then n reply bytes   (16 + n bytes)
//   write: kind 2, offset, size n, then n data bytes                 (12 + n bytes)
// A 4-byte kind of 0 ends the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "wire/little_endian.h"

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

// Walks the records of `area` from its first byte, calling visit(kind, at, header, size)
// for every read or write record that lies wholly inside `area` (`at` its start, `header`
// its header's size, `size` its data's). Returns the list's length up to and including
// the first kind that is neither read nor write (the end, or an unknown kind); nothing
// when a record, or the list's end, would run past the end of `area`: the walk never
// reads outside it, whatever the headers say.
template <typename Visit>
std::optional<std::size_t> WalkRecords(std::span<const std::uint8_t> area, Visit&& visit) {
    std::uint64_t at = 0;
    for (;;) {
        if (at + kListEndBytes > area.size()) return std::nullopt;
        const std::uint32_t kind = le::Load32(area.data() + at);
        if (kind != kKindRead && kind != kKindWrite)
            return static_cast<std::size_t>(at + kListEndBytes);
        const std::uint32_t header = kind == kKindRead ? kReadHeaderBytes : kWriteHeaderBytes;
        if (at + header > area.size()) return std::nullopt;
        const std::uint32_t size = le::Load32(area.data() + at + kSizeAt);
        const std::uint64_t end = at + header + size;
        if (end > area.size()) return std::nullopt;
        visit(kind, static_cast<std::size_t>(at), header, size);
        at = end;
    }
}

inline constexpr const char* kMessageName = "FsasmLib:IPC";
inline constexpr const char* kWindowClass = "UIPCMAIN";
inline constexpr const char* kFallbackWindowClass = "FS98MAIN";

}  // namespace request_area
