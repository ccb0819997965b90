// Position, air data and attitude: record offsets 24 to 215.
#include <cmath>

#include "simdata/conversions.h"
#include "simdata/field_groups.h"
#include "wire/units.h"

namespace {

// Written every cycle, while the reset writes kDefaultPressureHpa into both pressure fields.
constexpr double kStandardPressureHpa = 1013.2;
constexpr double kDefaultPressureHpa = 1013.0;
constexpr double kLatitudeDivisor = 42957189152768000.0;  // 10001750 x 2^32
constexpr double kPi = 3.14159265359;                     // as the track's factor writes it

double VerticalSpeedFpm(const RawValues& raw) {
    // The word counts 1/256 metre per second, multiplied by 60 and by feet per metre, so raw 256
    // is 60 metres per minute. Beyond ±15000 stores 0.
    const double x = RawI32(raw.verticalSpeed);
    return InRange(x * 0.00390625 * 60.0 * units::kFeetPerMetre, -15000.0, 15000.0);
}

}  // namespace

void ResetPositionFields(SimDataRecord& r) {
    r.utcTimeSec.Set(0.0);
    r.seaLevelPressureHpa.Set(kDefaultPressureHpa);
    r.standardPressureHpa.Set(kDefaultPressureHpa);
    r.outsideAirTempC.Set(0.0);
    r.staticAirTempC.Set(0.0);
    r.reserved64 = 0;
    r.magneticVariationDeg.Set(0.0);
    r.windDirectionDeg.Set(0.0);
    r.windSpeedKt.Set(0.0);
    r.latitudeDeg.Set(0.0);
    r.longitudeDeg.Set(0.0);
    r.altitudeMslFt.Set(0.0);
    r.pressureAltitude.Set(0.0);
    r.groundTrackDeg.Set(0.0);
    r.headingTrueDeg.Set(0.0);
    r.trueAirspeedKt.Set(0.0);
    r.machNumber.Set(0.0);
    r.groundSpeedKt.Set(0.0);
    r.verticalSpeedFpm.Set(0.0);
    r.pitchDeg.Set(0.0);
    r.bankDeg.Set(0.0);
    SetAll(r.reserved192, 0.0);
}

double TrueHeadingBeforeNormalising(const RawValues& raw) {
    // 2^30 gives 90. A negative word gives a negative angle, which the callers normalise.
    const double x = RawI32(raw.heading);
    return x * 360.0 * 0x1p-32;
}

void ConvertPositionFields(const RawValues& raw, std::int64_t utcSeconds, SimDataRecord& r) {
    r.utcTimeSec.Set(static_cast<double>(utcSeconds));
    r.seaLevelPressureHpa.Set(RawF64(raw.seaLevelPressure));
    r.standardPressureHpa.Set(kStandardPressureHpa);

    // Counts in 1/256 degree steps, and the same value fills both temperature fields.
    const double temperature = static_cast<double>(RawI16(raw.outsideTemperature)) * 0.00390625;
    r.outsideAirTempC.Set(temperature);
    r.staticAirTempC.Set(temperature);
    r.reserved64 = 0;
    SetAll(r.reserved192, 0.0);

    // Each step is 360/65536, so 16384 gives 90.0.
    const double variation = static_cast<double>(RawI16(raw.magneticVariation)) * 0.0054931640625;
    r.magneticVariationDeg.Set(InRange(variation, -360.0, 360.0));
    r.windDirectionDeg.Set(RawF64(raw.windDirection));
    r.windSpeedKt.Set(RawF64(raw.windSpeed) * units::kKnotsPerMetrePerSecondFine);
    r.latitudeDeg.Set(static_cast<double>(RawI64(raw.latitude)) * 90.0 / kLatitudeDivisor);
    // 2^62 gives 90.0, and a negative word gives a western, negative value.
    r.longitudeDeg.Set(static_cast<double>(RawI64(raw.longitude)) * 360.0 * 0x1p-64);

    // Metres plus an unsigned fraction over 2^32, so metres -1 with fraction 2^31 is -0.5 m. A
    // result below -100 ft stores 0, and there is no upper limit.
    const double fraction = static_cast<double>(RawU32(raw.altitudeFraction));
    const double metres = static_cast<double>(RawI32(raw.altitudeMetres));
    const double altitude = (fraction * 0x1p-32 + metres) * units::kFeetPerMetre;
    r.altitudeMslFt.Set(altitude < -100.0 ? kReplacementValue : altitude);

    r.pressureAltitude.Set(RawF64(raw.pressureAltitude));
    // atan2 returns radians in (-π, π], so -π/2 becomes -90 and normalises to 270.
    const double track = std::atan2(RawF64(raw.trackComponentA), RawF64(raw.trackComponentB));
    r.groundTrackDeg.Set(Normalised360(track * 180.0 / kPi));
    r.headingTrueDeg.Set(Normalised360(TrueHeadingBeforeNormalising(raw)));

    const double airspeed = static_cast<double>(RawI32(raw.trueAirspeed)) * 0.0078125;
    r.trueAirspeedKt.Set(InRange(airspeed, 0.0, 600.0));
    // Raw 16384 gives 0.8. Outside 0 to 4 stores 0.
    r.machNumber.Set(InRange(static_cast<double>(RawI32(raw.mach)) / 20480.0, 0.0, 4.0));
    // Metres per second in 16.16 fixed point, converted to knots and limited to 0 to 600.
    const double groundSpeed =
        static_cast<double>(RawI32(raw.groundSpeed)) * 0x1p-16 * units::kKnotsPerMetrePerSecond;
    r.groundSpeedKt.Set(InRange(groundSpeed, 0.0, 600.0));
    r.verticalSpeedFpm.Set(VerticalSpeedFpm(raw));
    // The sign is inverted, so raw 2^30 gives -90.0.
    const double pitch = static_cast<double>(RawI32(raw.pitch)) * -360.0 * 0x1p-32;
    r.pitchDeg.Set(InRange(pitch, -360.0, 360.0));
    const double bank = static_cast<double>(RawI32(raw.bank)) * -360.0 * 0x1p-32;
    r.bankDeg.Set(InRange(bank, -360.0, 360.0));
}
