// Controls, navigation indication and fuel: record offsets 512 to 903.
#include "simdata/conversions.h"
#include "simdata/field_groups.h"

// Writes the group's start values. navIndicationOn needs at least ten elements, because indices 8
// and 9 are written.
void ResetControlFields(SimDataRecord& r) {
    r.elevatorTrimDeg.Set(0.0);
    r.aileronTrimDeg.Set(0.0);
    r.rudderTrimDeg.Set(0.0);
    r.gearNoseDown.Set(0.0);
    r.gearLeftDown.Set(0.0);
    r.gearRightDown.Set(0.0);
    r.flapAngleDeg.Set(0.0);
    r.flapLeverPosition.Set(0.0);
    r.reserved576.Set(0.0);
    r.spoilerLeverPosition.Set(0.0);
    r.spoilersArmed = 0;
    SetAll(r.reserved593, 0);
    SetAll(r.reserved596, 0);
    SetAll(r.reserved598, 0);
    // Only the last pair of indications is on until the first cycle.
    SetAll(r.navIndicationOn, 0);
    r.navIndicationOn[8] = 1;
    r.navIndicationOn[9] = 1;
    SetAll(r.glideslopeValid, 0);
    SetAll(r.nav1Valid, 0);
    SetAll(r.reserved614, 0);
    SetAll(r.glideslopeValidRepeat, 0);
    SetAll(r.reserved622, 0);
    SetAll(r.nav1FromFlag, 0);
    SetAll(r.nav1ToFlag, 0);
    SetAll(r.reserved632, 0);
    // navFixedOn is 1 both here and in every cycle.
    SetAll(r.navFixedOn, 1);
    SetAll(r.fuelLevelPct, 0.0);
    SetAll(r.reserved720, 0.0);
    SetAll(r.fuelCapacityGal, 0.0);
    SetAll(r.reserved816, 0.0);
    SetAll(r.pressurePsi, 0.0);
    SetAll(r.reserved880, 0.0);
    SetAll(r.reserved896, 0);
}

void ConvertControlFields(const RawValues& raw, SimDataRecord& r) {
    // Trims arrive in radians and are stored in degrees: 0.1 rad gives about 5.73.
    constexpr double kDegreesPerRadian = 57.2957795129;
    r.elevatorTrimDeg.Set(RawF64(raw.elevatorTrim) * kDegreesPerRadian);
    r.aileronTrimDeg.Set(RawF64(raw.aileronTrim) * kDegreesPerRadian);
    r.rudderTrimDeg.Set(RawF64(raw.rudderTrim) * kDegreesPerRadian);

    // Only a word of 16383 or more reads as down. A gear in between, say 8191, stores 0.0.
    const auto gearDown = [](std::int32_t word) { return word >= 16383 ? 1.0 : 0.0; };
    r.gearNoseDown.Set(gearDown(RawI32(raw.gearNose)));
    r.gearLeftDown.Set(gearDown(RawI32(raw.gearLeft)));
    r.gearRightDown.Set(gearDown(RawI32(raw.gearRight)));

    // Each flap word counts in 1/256 degree steps, and the stored angle is the mean of both sides.
    // Words 2560 and 2048 give 10 and 8, so 9.0 is stored.
    const double right = static_cast<double>(RawI16(raw.flapRight)) * 0.00390625;
    const double left = static_cast<double>(RawI16(raw.flapLeft)) * 0.00390625;
    r.flapAngleDeg.Set((right + left) * 0.5);
    // 16383 is full travel: raw 16383 gives 1.0 and 8192 gives about 0.5. The value is not
    // clamped.
    r.flapLeverPosition.Set(static_cast<double>(RawI32(raw.flapLever)) / 16383.0);
    r.reserved576.Set(0.0);
    r.spoilerLeverPosition.Set(static_cast<double>(RawI32(raw.spoilerLever)) / 16383.0);
    r.spoilersArmed = Flag(RawI32(raw.spoilersArmed) != 0);
    SetAll(r.reserved593, 0);

    // NAV1 feeds both sides.
    const std::uint16_t status = RawU16(raw.radioStatus);
    // Bit 1 alone decides NAV1 validity. The glideslope also needs bit 6 and a nonzero flag byte,
    // so it is never valid without a good signal.
    const bool signalGood = Bit(status, 1) != 0;
    const bool glideslope = signalGood && Bit(status, 6) != 0 && RawU8(raw.nav1GlideslopeFlag) != 0;
    const std::uint8_t toFrom = RawU8(raw.nav1ToFrom);
    SetAll(r.reserved596, 0);
    SetAll(r.reserved598, 0);
    // After the first cycle every indication is on, including the eight the reset left off.
    SetAll(r.navIndicationOn, 1);
    SetAll(r.glideslopeValid, Flag(glideslope));
    SetAll(r.nav1Valid, Flag(signalGood));
    SetAll(r.reserved614, 0);
    SetAll(r.glideslopeValidRepeat, Flag(glideslope));
    SetAll(r.reserved622, 0);
    // Value 2 sets From and 1 sets To. Any other value, such as 0, leaves both off.
    SetAll(r.nav1FromFlag, Flag(toFrom == 2));
    SetAll(r.nav1ToFlag, Flag(toFrom == 1));
    SetAll(r.reserved632, 0);
    SetAll(r.navFixedOn, 1);

    // Centre, centre 2, centre 3, left main, right main, left and right auxiliary, tips.
    const std::uint8_t(*const levels[9])[4] = {
        &raw.fuelLevelCentre,   &raw.fuelLevelCentre2,   &raw.fuelLevelCentre3,
        &raw.fuelLevelLeftMain, &raw.fuelLevelRightMain, &raw.fuelLevelLeftAux,
        &raw.fuelLevelRightAux, &raw.fuelLevelLeftTip,   &raw.fuelLevelRightTip};
    const std::uint8_t(*const capacities[9])[4] = {
        &raw.fuelCapacityCentre,   &raw.fuelCapacityCentre2,   &raw.fuelCapacityCentre3,
        &raw.fuelCapacityLeftMain, &raw.fuelCapacityRightMain, &raw.fuelCapacityLeftAux,
        &raw.fuelCapacityRightAux, &raw.fuelCapacityLeftTip,   &raw.fuelCapacityRightTip};
    // Both pointer tables list the tanks in the same order, so each index reads and writes the
    // same tank.
    for (std::size_t tank = 0; tank < 9; ++tank) {
        // The level is divided by 2^23, which is 0.0078125 times 2^-16: raw 838860800 gives 100.0.
        // The capacity is copied as a whole number.
        r.fuelLevelPct[tank].Set(static_cast<double>(RawI32(*levels[tank])) * 0.0078125 * 0x1p-16);
        r.fuelCapacityGal[tank].Set(static_cast<double>(RawI32(*capacities[tank])));
    }
    SetAll(r.reserved720, 0.0);
    SetAll(r.reserved816, 0.0);

    // Three pressures, each scaled by 0.0069, so 100.0 gives 0.69. The rest of this block is
    // zeroed.
    r.pressurePsi[0].Set(RawF64(raw.pressure2D08) * 0.0069);
    r.pressurePsi[1].Set(RawF64(raw.pressure2B08) * 0.0069);
    r.pressurePsi[2].Set(RawF64(raw.pressure2C08) * 0.0069);
    SetAll(r.reserved880, 0.0);
    SetAll(r.reserved896, 0);
}
