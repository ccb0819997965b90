/*
 * Decodes packed radio words and text fields into numbers and record text. Frequencies are rebuilt
 * digit by digit from four-bit nibbles. The DME text is checked byte by byte before
 * std::from_chars parses it. Identifiers are cut at their first NUL.
 */
#include "simdata/conversions.h"

#include <charconv>
#include <string_view>

double BcdFrequencyMhz(std::uint16_t word) {
    // A 16-bit word shifted by 12 leaves only four bits, so d3 needs no mask. For 0x1080 the
    // digits give 100 + 10 + 0, then 0.8, then 0.00, which is 110.80.
    const int d3 = word >> 12;
    const int d2 = (word >> 8) & 0xF;
    const int d1 = (word >> 4) & 0xF;
    const int d0 = word & 0xF;
    double megahertz = static_cast<double>(100 + 10 * d3 + d2);
    megahertz = megahertz + static_cast<double>(d1) * 0.1;
    megahertz = megahertz + static_cast<double>(d0) * 0.01;
    return megahertz;
}

double AdfFrequencyKhz(std::uint16_t main, std::uint16_t extended) {
    // Only bits 8 to 11 and 0 to 3 of the extended word are used, and bits 12 to 15 of the main
    // word are ignored. Main 0x0350 with extended 0 gives 350.0.
    double kilohertz = static_cast<double>((extended >> 8) & 0xF) * 1000.0;
    kilohertz = kilohertz + static_cast<double>((main >> 8) & 0xF) * 100.0;
    kilohertz = kilohertz + static_cast<double>((main >> 4) & 0xF) * 10.0;
    kilohertz = kilohertz + static_cast<double>(main & 0xF);
    kilohertz = kilohertz + static_cast<double>(extended & 0xF) * 0.1;
    return kilohertz;
}

double DmeDistanceFromText(std::span<const std::uint8_t> text) {
    const auto isSpace = [](std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto isDigit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // start lies after the sign, so from_chars sees only the unsigned number and the sign is
    // applied at the end. For " -12.5NM" it parses "12.5" and returns -12.5.
    const std::size_t start = at;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        const std::size_t point = at++;
        std::size_t fraction = 0;
        while (at < text.size() && isDigit(text[at])) ++at, ++fraction;
        digits += fraction;
        if (fraction == 0) at = point;  // "12." reads as 12
    }
    // Text with no digits, such as "NM" or a lone "-", returns here without calling from_chars.
    if (digits == 0) return 0.0;
    const char* first = reinterpret_cast<const char*>(text.data()) + start;
    const char* last = reinterpret_cast<const char*>(text.data()) + at;
    double value = 0.0;
    // The result code is not read. On an error such as a value out of range, from_chars leaves
    // value at 0.0.
    std::from_chars(first, last, value, std::chars_format::fixed);
    return negative ? -value : value;
}

void CopyIdentifier(const std::uint8_t (&read)[6], FixedText<6>& field) {
    std::size_t length = 0;
    while (length < 6 && read[length] != 0) ++length;
    field.Write(std::string_view(reinterpret_cast<const char*>(read), length));
}
