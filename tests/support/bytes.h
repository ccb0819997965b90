// Byte strings for tests that speak the client protocol: texts, little-endian numbers,
// and their concatenation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "wire/little_endian.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Le32(std::uint32_t value) {
    Bytes bytes(4);
    le::Store32(bytes.data(), value);
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}
