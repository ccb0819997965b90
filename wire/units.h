// Unit factors of the simulator's values. The record's bytes depend on each as written:
// the length factors are not each other's exact reciprocal, and each use keeps the
// one it has always had.
#pragma once

namespace units {

inline constexpr double kFeetPerMetre = 3.28084;
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kKnotsPerMetrePerSecond = 1.943844;
// The wind's speed has always been converted with more digits.
inline constexpr double kKnotsPerMetrePerSecondFine = 1.9438444924406;

}  // namespace units
