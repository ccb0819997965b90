// Flight director, autopilot and the fixed tail: record offsets 1824 to 2279.
#include "simdata/conversions.h"
#include "simdata/field_groups.h"
#include "wire/units.h"

// Writes the group's start values. Several of them differ from what a cycle writes: the first
// cycle turns fixedOnFlags from 0 to 1.
void ResetAutopilotFields(SimDataRecord& r) {
    SetAll(r.fixedOnFlags, 0);
    SetAll(r.fixedOffFlags, 0);
    r.markerOuter = 0;
    r.markerMiddle = 0;
    r.markerInner = 0;
    SetAll(r.fdActive, 0);
    SetAll(r.fdPitchDeg, 0.0);
    SetAll(r.fdBankDeg, 0.0);
    SetAll(r.fixedOffFlags1880, 0);
    // The six selected autopilot values are all doubles written through Set, so one loop covers
    // them.
    for (LeF64* value : {&r.apSelHeadingDeg, &r.apSelSpeedKt, &r.apSelMach, &r.apSelAltitudeFt,
                         &r.apSelVertSpeedFpm, &r.apSelN1Pct}) {
        value->Set(0.0);
    }
    SetAll(r.reserved1936, 0);
    r.apEngaged = 0;
    r.atArmed = 0;
    r.reserved1942 = 0;
    // Each mode field is a two-byte array, and both bytes get the same value here and in every
    // cycle.
    for (std::uint8_t(*pair)[2] :
         {&r.apHdgMode, &r.apAltMode, &r.apVsMode, &r.apSpeedMode, &r.apMachMode, &r.apN1Mode,
          &r.apNavMode, &r.apNavModeRepeat, &r.apGsMode, &r.apGsModeRepeat, &r.fdActiveRepeat}) {
        SetAll(*pair, 0);
    }
    SetAll(r.fixedOffModes, 0);
    r.fixedOffMode1973 = 0;
    r.apDisengaged = 0;
    SetAll(r.fixedModes1977, 0);

    // The tail keeps these values for the whole run; a cycle zeroes only 2076 to 2092.
    SetAll(r.tail1984, 8);
    SetAll(r.tail1992, 0);
    SetAll(r.tail2032, 0);
    r.tail2038 = 0;
    r.tail2040.Set(200);
    r.tail2044.Set(0);
    r.tail2048.Set(0);
    r.tail2050 = 0;
    r.tail2051.Set(0);
    r.tail2056.Set(0);
    r.tail2060.Set(0);
    SetAll(r.tail2062, 0);
    r.tail2076.Set(0);
    r.tail2080.Set(0);
    r.tail2084.Set(0);
    r.tail2088.Set(-1);
    r.tail2092.Set(-1);
    r.tail2096.Set(0);
    SetAll(r.tail2100, 0);
    SetAll(r.tail2116, 0);
    r.tail2128.Set(0.0);
    r.tail2136.Set(0);
    SetAll(r.tail2140, 0);
    SetAll(r.tail2156, 0);
    SetAll(r.tail2176, 0.0);
    SetAll(r.tail2208, 0.0);
    SetAll(r.tail2240, 0.0);
    r.tail2272 = 0x55;
}

void ConvertAutopilotFields(const RawValues& raw, SimDataRecord& r) {
    SetAll(r.fixedOnFlags, 1);
    SetAll(r.fixedOffFlags, 0);
    r.markerOuter = Flag(RawI16(raw.markerOuter) != 0);
    r.markerMiddle = Flag(RawI16(raw.markerMiddle) != 0);
    r.markerInner = Flag(RawI16(raw.markerInner) != 0);
    // Read once and written twice: the same byte goes into fdActive and fdActiveRepeat.
    const std::uint8_t flightDirector = Flag(RawI16(raw.flightDirector) != 0);
    SetAll(r.fdActive, flightDirector);
    SetAll(r.fdPitchDeg, InRange(RawF64(raw.fdPitch), -360.0, 360.0));
    SetAll(r.fdBankDeg, InRange(RawF64(raw.fdBank), -360.0, 360.0));
    SetAll(r.fixedOffFlags1880, 0);

    // Heading word times 360/65536: raw 16384 gives 90, and raw -16384 gives -90, which normalises
    // to 270.
    r.apSelHeadingDeg.Set(
        Normalised360(static_cast<double>(RawI16(raw.apHeading)) * 360.0 * 0x1p-16));
    r.apSelSpeedKt.Set(InRange(static_cast<double>(RawI16(raw.apSpeed)), 0.0, 600.0));
    // Fixed point 16.16: raw 52429 gives about 0.8. A value outside 0 to 4 stores 0.
    r.apSelMach.Set(InRange(static_cast<double>(RawI32(raw.apMach)) * 0x1p-16, 0.0, 4.0));
    const double altitude =
        static_cast<double>(RawI32(raw.apAltitude)) * 0x1p-16 * units::kFeetPerMetre;
    r.apSelAltitudeFt.Set(InRange(altitude, -10000.0, 60000.0));
    r.apSelVertSpeedFpm.Set(
        InRange(static_cast<double>(RawI16(raw.apVerticalSpeed)), -15000.0, 15000.0));
    // 16384 is 100 percent, so raw 16384 gives 100.0. Anything above 150 or below 0 stores 0.
    r.apSelN1Pct.Set(InRange(static_cast<double>(RawI16(raw.apN1)) * 0x1p-14 * 100.0, 0.0, 150.0));

    // A four-byte word counts as on when its signed 32-bit value is nonzero.
    const auto on = [](const std::uint8_t(&word)[4]) { return RawI32(word) != 0; };
    r.apEngaged = Flag(on(raw.apMaster));
    r.atArmed = Flag(on(raw.autothrottleArm));
    SetAll(r.apHdgMode, Flag(on(raw.headingHold)));
    SetAll(r.apAltMode, Flag(on(raw.altitudeHold)));
    SetAll(r.apVsMode, Flag(on(raw.verticalSpeedHold)));
    SetAll(r.apSpeedMode, Flag(on(raw.airspeedHold)));
    SetAll(r.apMachMode, Flag(on(raw.machHold)));
    // Either rpm hold or toga turns on the N1 mode.
    SetAll(r.apN1Mode, Flag(on(raw.rpmHold) || on(raw.toga)));
    // Approach hold turns on both the nav mode and the glideslope mode, whatever the separate
    // holds say.
    const std::uint8_t navMode = Flag(on(raw.nav1Hold) || on(raw.approachHold));
    const std::uint8_t glideslopeMode = Flag(on(raw.glideslopeHold) || on(raw.approachHold));
    SetAll(r.apNavMode, navMode);
    SetAll(r.apNavModeRepeat, navMode);
    SetAll(r.apGsMode, glideslopeMode);
    SetAll(r.apGsModeRepeat, glideslopeMode);
    SetAll(r.fixedOffModes, 0);
    r.fixedOffMode1973 = 0;
    // Must stay after apEngaged is written in this call, because it is always the opposite of that
    // flag.
    r.apDisengaged = Flag(r.apEngaged == 0);
    SetAll(r.fdActiveRepeat, flightDirector);

    // These are the only tail fields a cycle writes. tail2088 and tail2092 go from -1 at reset to
    // 0 on the first cycle.
    r.tail2076.Set(0);
    r.tail2080.Set(0);
    r.tail2084.Set(0);
    r.tail2088.Set(0);
    r.tail2092.Set(0);
}
