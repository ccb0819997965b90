// Flight director, autopilot and the fixed tail: record offsets 1824 to 2279.
#include "simdata/field_groups.h"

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
    for (LeF64* value : {&r.apSelHeadingDeg, &r.apSelSpeedKt, &r.apSelMach, &r.apSelAltitudeFt,
                         &r.apSelVertSpeedFpm, &r.apSelN1Pct}) {
        value->Set(0.0);
    }
    SetAll(r.reserved1936, 0);
    r.apEngaged = 0;
    r.atArmed = 0;
    r.reserved1942 = 0;
    for (std::uint8_t(*pair)[2] : {&r.apHdgMode, &r.apAltMode, &r.apVsMode, &r.apSpeedMode,
                                   &r.apMachMode, &r.apN1Mode, &r.apNavMode, &r.apNavModeRepeat,
                                   &r.apGsMode, &r.apGsModeRepeat, &r.fdActiveRepeat}) {
        SetAll(*pair, 0);
    }
    SetAll(r.fixedOffModes, 0);
    r.fixedOffMode1973 = 0;
    r.apDisengaged = 0;
    SetAll(r.fixedModes1977, 0);
    SetAll(r.reserved1981, 0);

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
