// Side-by-side flight instruments: record offsets 216 to 511.
#include "simdata/conversions.h"
#include "simdata/field_groups.h"
#include "wire/units.h"

// Start values before the first cycle. The altimeter settings begin at 1013.0, and the two
// validity arrays begin at 1, the same value each cycle writes.
void ResetInstrumentFields(SimDataRecord& r) {
    SetAll(r.airDataValid, 1);
    SetAll(r.altimeterSettingHpa, 1013.0);
    SetAll(r.sidePressureAltitude, 0.0);
    SetAll(r.indicatedAltitudeFt, 0.0);
    SetAll(r.sideStaticAirTempC, 0.0);
    SetAll(r.sideTrueAirspeedKt, 0.0);
    SetAll(r.indicatedAirspeedKt, 0.0);
    SetAll(r.barberPoleSpeedKt, 0.0);
    SetAll(r.sideMach, 0.0);
    SetAll(r.airDataStatus, 1);
    r.standbyAltimeterSettingHpa.Set(1013.0);
    r.standbyPressureAltitude.Set(0.0);
    r.standbyIndicatedAltitudeFt.Set(0.0);
    SetAll(r.sidePitchDeg, 0.0);
    SetAll(r.sideBankDeg, 0.0);
    SetAll(r.headingMagneticDeg, 0.0);
    SetAll(r.sideVerticalSpeedFpm, 0.0);
    SetAll(r.turnRateDegPerSec, 0.0);
    r.standbyHeadingMagneticDeg.Set(0.0);
    r.turnCoordinatorBall.Set(0.0);
    r.radioAltitudeFt[0].Set(0.0);  // the second element keeps the zero of the start
    r.loadFactorG.Set(0.0);
}

void ConvertInstrumentFields(const RawValues& raw, SimDataRecord& r) {
    SetAll(r.airDataValid, 1);
    SetAll(r.airDataStatus, 1);

    // The altitude word is taken as whole feet. Airspeeds count in 1/128 knot steps: raw 12800
    // gives 100.0, and anything outside 0 to 600 stores 0.
    const double indicatedAltitude = static_cast<double>(RawI32(raw.indicatedAltitude));
    const double indicatedAirspeed = static_cast<double>(RawI32(raw.indicatedAirspeed)) * 0.0078125;
    const double barberPole = static_cast<double>(RawI32(raw.barberPoleSpeed)) * 0.0078125;
    // Counts in 1/16 hPa steps: raw 16208 gives 1013.0.
    SetAll(r.altimeterSettingHpa, static_cast<double>(RawI16(raw.altimeterSetting)) * 0.0625);
    // These copy results the position group stored earlier in this cycle, so they carry its range
    // checks.
    SetAll(r.sidePressureAltitude, r.pressureAltitude.Get());
    SetAll(r.indicatedAltitudeFt, indicatedAltitude);
    SetAll(r.sideStaticAirTempC, r.staticAirTempC.Get());
    SetAll(r.sideTrueAirspeedKt, r.trueAirspeedKt.Get());
    SetAll(r.indicatedAirspeedKt, InRange(indicatedAirspeed, 0.0, 600.0));
    SetAll(r.barberPoleSpeedKt, InRange(barberPole, 0.0, 600.0));
    SetAll(r.sideMach, r.machNumber.Get());

    r.standbyPressureAltitude.Set(r.pressureAltitude.Get());
    r.standbyIndicatedAltitudeFt.Set(indicatedAltitude);

    // The variation is taken off the true heading before either is normalised.
    const double magnetic =
        Normalised360(TrueHeadingBeforeNormalising(raw) - r.magneticVariationDeg.Get());
    SetAll(r.headingMagneticDeg, magnetic);
    r.standbyHeadingMagneticDeg.Set(magnetic);

    SetAll(r.sideVerticalSpeedFpm, r.verticalSpeedFpm.Get());
    // Raw 512 gives 3.0 degrees per second.
    SetAll(r.turnRateDegPerSec, static_cast<double>(RawI16(raw.turnRate)) * 0.001953125 * 3.0);
    SetAll(r.sidePitchDeg, r.pitchDeg.Get());
    SetAll(r.sideBankDeg, r.bankDeg.Get());
    // A signed byte: 64 gives 1.5 and -128 gives -3.0.
    r.turnCoordinatorBall.Set(static_cast<double>(RawI8(raw.turnBall)) * 0.0078125 * 3.0);
    // Both elements are written every cycle, from a metres word in 16.16 fixed point converted to
    // feet.
    SetAll(r.radioAltitudeFt,
           static_cast<double>(RawI32(raw.radioAltitude)) * 0x1p-16 * units::kFeetPerMetre);
    // Raw 625 gives 1.0.
    r.loadFactorG.Set(static_cast<double>(RawI16(raw.loadFactor)) / 625.0);
}
