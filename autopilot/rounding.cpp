/*
 * Computes R(x) by truncating in single precision toward zero, then choosing between that integer
 * and its successor by comparing the two float distances to x. Each conversion step is first made
 * defined for every input, so no case reaches undefined behaviour.
 */
#include "autopilot/rounding.h"

#include <cmath>
#include <limits>

float ToSingle(double value) {
    // Halfway between the largest float and 2^128: from there on IEEE rounds to infinity.
    constexpr double kOverflowThreshold = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= kOverflowThreshold) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflowThreshold) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::int32_t TruncateToInt32(float value) {
    constexpr float kTwoTo31 = 2147483648.0f;
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(value >= -kTwoTo31 && value < kTwoTo31)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t RoundForFsuipc(double value) {
    return RoundSingleForFsuipc(ToSingle(value));
}

std::int32_t RoundSingleForFsuipc(float x) {
    const std::int32_t t = TruncateToInt32(x);
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);  // wraps
    const float below = static_cast<float>(t);
    const float above = static_cast<float>(next);
    const float toAbove = above - x;
    const float fromBelow = x - below;
    // Ties go to next: 2.5 gives t = 2 and equal distances of 0.5, so 3. For -2.5, t = -2 and next
    // = -1; 1.5 > -0.5, so -2.
    return toAbove > fromBelow ? t : next;
}
