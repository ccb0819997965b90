// Controls, navigation indication and fuel: record offsets 512 to 903.
#include "simdata/field_groups.h"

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
    SetAll(r.navFixedOn, 1);
    SetAll(r.fuelLevelPct, 0.0);
    SetAll(r.reserved720, 0.0);
    SetAll(r.fuelCapacityGal, 0.0);
    SetAll(r.reserved816, 0.0);
    SetAll(r.pressurePsi, 0.0);
    SetAll(r.reserved880, 0.0);
    SetAll(r.reserved896, 0);
}
