// Text forms shared by the tools: bytes as hex digits in memory order, offsets and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "05009819" for the bytes 05 00 98 19: upper-case, two digits a byte, no separators.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

// The reverse of BytesToHex (either case). Nothing for an odd count or a non-hex
// character; an empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text);

// "0x3304" (hexadecimal) or "13060" (decimal), at most 0xFFFFFFFF.
std::optional<std::uint32_t> ParseNumber(std::string_view text);

// A number above 0 and at most `most`, such as "2.5" or "1e-3", for options like a speed
// or a duration; nothing for any other text, nan and inf included.
std::optional<double> ParsePositiveNumber(const std::string& text, double most);

// "0x3304", at least four hex digits, as offsets are usually written.
std::string FormatOffset(std::uint32_t offset);
