// Position, air data and attitude: record offsets 24 to 215.
#include "simdata/field_groups.h"

namespace {

constexpr double kStandardPressureHpa = 1013.2;
constexpr double kDefaultPressureHpa = 1013.0;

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

void ConvertPositionFields(const RawValues&, std::int64_t utcSeconds, SimDataRecord& r) {
    r.utcTimeSec.Set(static_cast<double>(utcSeconds));
    r.standardPressureHpa.Set(kStandardPressureHpa);
}
