// The rounding rule of the autopilot write-back, R(x), in single precision as FSUIPC's
// clients have always done it: non-negative values to the nearest integer (halves up),
// negative values toward zero; where t + 1 cannot be told from t in single precision the
// result is t + 1. Defined for every double: NaN, infinities and values beyond the 32-bit
// range take t = -2147483648 (what the x86 truncating conversion gives), and the 32-bit
// arithmetic after that wraps.
#pragma once

#include <cstdint>

// The double converted to single precision, with IEEE rounding also beyond the float
// range (to an infinity), where the language leaves the conversion undefined.
float ToSingle(double value);

// A single converted to a 32-bit integer toward zero; -2147483648 for NaN and for values
// outside the 32-bit range.
std::int32_t TruncateToInt32(float value);

// R(x) of a double: the double goes to single precision first.
std::int32_t RoundForFsuipc(double value);

// R(x) of a value that is single precision already (a quotient formed in single).
std::int32_t RoundSingleForFsuipc(float value);
