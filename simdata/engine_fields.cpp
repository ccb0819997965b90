// Engine instruments: record offsets 904 to 1591.
#include "simdata/conversions.h"
#include "simdata/field_groups.h"

// Zeroes all four slots of every per-engine double, plus the starter flags and the navigation
// copies.
void ResetEngineFields(SimDataRecord& r) {
    for (LeF64(*doubles)[4] :
         {&r.engineN1Pct, &r.engineN2Pct, &r.engineEpr, &r.engineEgtC, &r.engineVibration,
          &r.engineHydPressPsi, &r.engineHydQty, &r.engineValue0920, &r.enginePropRpm,
          &r.engineValue08F0, &r.engineFuelFlowPph, &r.engineValue08F8, &r.engineOilTempC,
          &r.engineOilPressPsi, &r.engineValue0900, &r.engineOilQtyPct, &r.engineSpare,
          &r.engineValue37F0}) {
        SetAll(*doubles, 0.0);
    }
    SetAll(r.engineStarterOn, 0);
    SetAll(r.engineZeroFlags, 0);
    SetAll(r.engineStarterOnFlag, 0);
    SetAll(r.glideslopeValidCopy, 0);
    SetAll(r.nav1ValidCopy, 0);
}

void ConvertEngineFields(const RawValues& raw, SimDataRecord& r) {
    // Index i reads element i of each raw per-engine array and writes element i of each record
    // array, for four engines.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::int16_t n1Word = RawI16(raw.engineN1[i]);
        // 16384 is 100 percent, so raw 16384 gives 100.0. A negative word, or one above 150
        // percent, stores 0.
        const double n1 = static_cast<double>(n1Word) * 0x1p-14 * 100.0;
        const double n2 = static_cast<double>(RawI16(raw.engineN2[i])) * 0x1p-14 * 100.0;
        r.engineN1Pct[i].Set(InRange(n1, 0.0, 150.0));
        r.engineN2Pct[i].Set(InRange(n2, 0.0, 150.0));
        r.engineEpr[i].Set(InRange(RawF64(raw.engineEpr[i]), 0.0, 4.0));
        // Rankine to Celsius: 1000 gives (1000 - 491.67) times 5/9, about 282.4. Below 0 or above
        // 3000 stores 0.
        const double egt = (RawF64(raw.engineEgtRankine[i]) - 491.67) * 0.5555555555555556;
        r.engineEgtC[i].Set(InRange(egt, 0.0, 3000.0));

        r.engineVibration[i].Set(static_cast<double>(RawI32(raw.engineVibration[i])) * 0x1p-14 *
                                 5.0);
        r.engineHydPressPsi[i].Set(static_cast<double>(RawI32(raw.engineHydPressure[i])) * 0.25);
        r.engineHydQty[i].Set(static_cast<double>(RawI32(raw.engineHydQuantity[i])) * 0x1p-14);
        r.engineValue0920[i].Set(static_cast<double>(RawF32(raw.engineValue0920[i])) * 12.0);
        // The propeller's scaler times the raw N1 word, before that word's scaling.
        const double scaler = static_cast<double>(RawF32(raw.enginePropRpmScaler[i]));
        // With n1Word 16384 and a scaler of 4000, this gives 1000.0. There is no range check.
        r.enginePropRpm[i].Set(scaler * static_cast<double>(n1Word) * 0x1p-16);
        r.engineValue08F0[i].Set(static_cast<double>(RawI32(raw.engineValue08F0[i])) * 0x1p-14);
        r.engineFuelFlowPph[i].Set(RawF64(raw.engineFuelFlow[i]));
        r.engineValue08F8[i].Set(static_cast<double>(RawI32(raw.engineValue08F8[i])) / 144.0);
        // Raw 16384 gives 140.0.
        r.engineOilTempC[i].Set(static_cast<double>(RawI16(raw.engineOilTemperature[i])) * 0x1p-14 *
                                140.0);
        // Raw 16384 gives 55.0.
        r.engineOilPressPsi[i].Set(static_cast<double>(RawI16(raw.engineOilPressure[i])) * 0x1p-16 *
                                   220.0);
        r.engineValue0900[i].Set(static_cast<double>(RawI32(raw.engineValue0900[i])) * 0x1p-14);
        r.engineOilQtyPct[i].Set(static_cast<double>(RawI32(raw.engineOilQuantity[i])) * 0x1p-14 *
                                 100.0);
        r.engineSpare[i].Set(0.0);
        r.engineValue37F0[i].Set(RawF64(raw.engineValue37F0[i]) * 100.0);

        // Only exactly 1 counts as starting. Any other value, 2 included, stores off in both
        // starter fields.
        const bool starting = RawI16(raw.engineStarter[i]) == 1;
        r.engineStarterOn[i].Set(starting ? 1 : 0);
        r.engineStarterOnFlag[i] = Flag(starting);
    }
    SetAll(r.engineZeroFlags, 0);
    // The controls group has written these in this cycle already.
    r.glideslopeValidCopy[0] = r.glideslopeValid[0];
    r.glideslopeValidCopy[1] = r.glideslopeValid[1];
    r.nav1ValidCopy[0] = r.nav1Valid[0];
    r.nav1ValidCopy[1] = r.nav1Valid[1];
}
