// Engine instruments: record offsets 904 to 1591.
#include "simdata/field_groups.h"

void ResetEngineFields(SimDataRecord& r) {
    for (LeF64(*doubles)[4] : {&r.engineN1Pct, &r.engineN2Pct, &r.engineEpr, &r.engineEgtC,
                               &r.engineVibration, &r.engineHydPressPsi, &r.engineHydQty,
                               &r.engineValue0920, &r.enginePropRpm, &r.engineValue08F0,
                               &r.engineFuelFlowPph, &r.engineValue08F8, &r.engineOilTempC,
                               &r.engineOilPressPsi, &r.engineValue0900, &r.engineOilQtyPct,
                               &r.engineSpare, &r.engineValue37F0}) {
        SetAll(*doubles, 0.0);
    }
    SetAll(r.engineStarterOn, 0);
    SetAll(r.engineZeroFlags, 0);
    SetAll(r.engineStarterOnFlag, 0);
    SetAll(r.glideslopeValidCopy, 0);
    SetAll(r.nav1ValidCopy, 0);
}
