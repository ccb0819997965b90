// The arithmetic shared by the field groups. Every rule works on doubles exactly as
// written, one operation at a time; the build keeps the compiler from fusing or
// reordering them, so every platform gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "wire/record_field_types.h"

// The value stored for a converted value outside its valid range.
inline constexpr double kReplacementValue = 0.0;

// `value` when it lies in [low, high] (both bounds included), else the replacement
// value. A NaN passes, as both comparisons are false for it.
inline double InRange(double value, double low, double high) {
    return value < low || value > high ? kReplacementValue : value;
}

// Brings an angle into [0, 360): 360 added while below 0, then subtracted while 360 or
// more, one step at a time. The angles here come from integer words or atan2, so they
// lie within a turn or two of the interval; a value that is not finite is left as it is.
inline double Normalised360(double degrees) {
    if (!std::isfinite(degrees)) return degrees;
    while (degrees < 0.0) degrees += 360.0;
    while (degrees >= 360.0) degrees -= 360.0;
    return degrees;
}

// 1 when bit `bit` of `word` is set: (word >> bit) & 1.
inline std::uint8_t Bit(std::uint16_t word, int bit) {
    return static_cast<std::uint8_t>((word >> bit) & 1u);
}

inline std::uint8_t Flag(bool on) {
    return on ? 1 : 0;
}

// A COM or NAV frequency word holding the four BCD digits after the leading 1:
// 0x2345 is 123.45 MHz. Digits are not checked: a nibble above 9 counts with its value.
double BcdFrequencyMhz(std::uint16_t word);

// An ADF frequency from its main word (hundreds, tens, units) and its extended word
// (thousands and tenths): main 0x0234 with extended 0x0105 is 1234.5 kHz.
double AdfFrequencyKhz(std::uint16_t main, std::uint16_t extended);

// The number a DME distance text begins with, after leading white space: an optional
// sign, digits, and an optional point with more digits. 0.0 when there is none. Never
// looks beyond the text's bytes.
double DmeDistanceFromText(std::span<const std::uint8_t> text);

// A station identifier of up to 5 characters: the characters before the first NUL of
// the 6 bytes read, at most 5, and one NUL; the field's bytes after that NUL are kept.
void CopyIdentifier(const std::uint8_t (&read)[6], FixedText<6>& field);
