/*
 * Converts between bytes and upper-case hex text and parses the tools' numeric options. Each
 * parser returns std::nullopt for any text it does not accept whole. HexDigitValue is the one
 * digit decoder behind both hex parsing and ParseNumber.
 */
#include "tools/common/hex_bytes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Gives one hex digit's value in either case, or -1. ParseNumber also uses it for decimal text and
// rejects values of 10 and up there by comparing with the base.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text) {
    // Rejecting an odd length keeps text[i + 1] in range in the loop below.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    unsigned base = 10;
    // The prefix must have at least one character after it: "0x" alone stays decimal and then
    // fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        // Checked after every digit, so value is at most 0xFFFFFFFF before each multiply and
        // cannot wrap: "4294967296" fails at its last digit.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<double> ParsePositiveNumber(const std::string& text, double most) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must consume the whole string, so "" and "2.5x" fail.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value <= 0.0 ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

std::string FormatOffset(std::uint32_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(offset));
    return text;
}
