// Side-by-side flight instruments: record offsets 216 to 511.
#include "simdata/field_groups.h"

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
