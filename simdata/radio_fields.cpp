// Radios and navaids: record offsets 1592 to 1823.
#include "simdata/field_groups.h"

void ResetRadioFields(SimDataRecord& r) {
    for (LeF64(*doubles)[2] : {&r.gsDeviation, &r.locDeviation, &r.reserved1624, &r.reserved1640,
                               &r.comFreqMhz, &r.adfFreqKhz, &r.navFreqMhz, &r.navCourseDeg,
                               &r.dmeDistanceNm, &r.navAuxValue, &r.adfBearingDeg}) {
        SetAll(*doubles, 0.0);
    }
    SetAll(r.navValid, 0);
    SetAll(r.adfValid, 0);
    SetAll(r.ilsValid, 0);
    SetAll(r.navValidRepeat, 0);
    for (FixedText<6>(*texts)[2] : {&r.navIdent, &r.adfIdent, &r.ilsIdent, &r.reservedIdent}) {
        for (FixedText<6>& text : *texts) text.chars[0] = '\0';
    }
}
