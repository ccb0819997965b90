// Field types of the fixed-layout records: byte arrays with little-endian accessors.
// Each has alignment 1 and no padding, so a record built from them has exactly the
// layout its offsets say, whatever the host, and reading a field at an odd offset is
// an ordinary byte copy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "wire/little_endian.h"

struct LeF64 {
    std::uint8_t bytes[8];
    double Get() const { return std::bit_cast<double>(le::Load64(bytes)); }
    void Set(double value) { le::Store64(bytes, std::bit_cast<std::uint64_t>(value)); }
};

struct LeI32 {
    std::uint8_t bytes[4];
    std::int32_t Get() const { return static_cast<std::int32_t>(le::Load32(bytes)); }
    void Set(std::int32_t value) { le::Store32(bytes, static_cast<std::uint32_t>(value)); }
};

struct LeU32 {
    std::uint8_t bytes[4];
    std::uint32_t Get() const { return le::Load32(bytes); }
    void Set(std::uint32_t value) { le::Store32(bytes, value); }
};

struct LeI16 {
    std::uint8_t bytes[2];
    std::int16_t Get() const { return static_cast<std::int16_t>(le::Load16(bytes)); }
    void Set(std::int16_t value) { le::Store16(bytes, static_cast<std::uint16_t>(value)); }
};

// A NUL-terminated text in a field of N bytes.
template <std::size_t N>
struct FixedText {
    char chars[N];

    // The text up to the first NUL (or all N bytes when there is none).
    std::string_view View() const {
        std::size_t length = 0;
        while (length < N && chars[length] != '\0') ++length;
        return {chars, length};
    }

    // Writes the characters and one NUL, at most N - 1 characters; the bytes behind the
    // NUL keep what they held.
    void Write(std::string_view text) {
        const std::size_t length = text.size() < N ? text.size() : N - 1;
        std::memcpy(chars, text.data(), length);
        chars[length] = '\0';
    }
};

static_assert(alignof(LeF64) == 1 && sizeof(LeF64) == 8);
static_assert(alignof(LeI32) == 1 && sizeof(LeI32) == 4);
static_assert(alignof(LeU32) == 1 && sizeof(LeU32) == 4);
static_assert(alignof(LeI16) == 1 && sizeof(LeI16) == 2);
static_assert(alignof(FixedText<6>) == 1 && sizeof(FixedText<6>) == 6);

// Writes `value` into every element of a field array.
template <typename Field, std::size_t N, typename Value>
requires std::is_class_v<Field>
void SetAll(Field (&fields)[N], Value value) {
    for (Field& field : fields) field.Set(value);
}

template <std::size_t N>
void SetAll(std::uint8_t (&bytes)[N], std::uint8_t value) {
    for (std::uint8_t& byte : bytes) byte = value;
}
