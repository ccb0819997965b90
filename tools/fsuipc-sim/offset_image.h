// Offset images: text files that set the substitute's offsets, one offset a line:
//   0x3304 05009819        (the offset, then the bytes in the order they lie in memory)
// Blank lines and lines starting with '#' are skipped. The write log uses the same form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OffsetImageLine {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

struct OffsetImage {
    std::vector<OffsetImageLine> lines;
    // Empty when the whole text was read; otherwise "line N: what is wrong".
    std::string error;
};

// Reads an image. Every line's bytes must lie within `spaceBytes`.
OffsetImage ParseOffsetImage(std::string_view text, std::uint32_t spaceBytes);

// One line of an image or the write log, without the line end.
std::string FormatOffsetImageLine(std::uint32_t offset, std::span<const std::uint8_t> bytes);
