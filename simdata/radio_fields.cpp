// Radios and navaids: record offsets 1592 to 1823.
#include "simdata/conversions.h"
#include "simdata/field_groups.h"

// Writes zero into every field from offset 1592 to 1823: the eleven LeF64 pairs, the four flag
// pairs and the four identifier pairs listed here together cover that whole range.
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
        // Only chars[0] is written; the other five bytes of each identifier keep whatever they
        // held.
        for (FixedText<6>& text : *texts) text.chars[0] = '\0';
    }
}

void ConvertRadioFields(const RawValues& raw, SimDataRecord& r) {
    // Needles are signed bytes scaled by 1/128, so -128 gives -1.0, 64 gives 0.5 and 127 gives
    // 0.9921875; the one glideslope read feeds both sides.
    SetAll(r.gsDeviation, static_cast<double>(RawI8(raw.glideslopeNeedle)) * 0.0078125);
    r.locDeviation[0].Set(static_cast<double>(RawI8(raw.localizerNeedle1)) * 0.0078125);
    r.locDeviation[1].Set(static_cast<double>(RawI8(raw.localizerNeedle2)) * 0.0078125);
    // The reserved pairs are written as zero on every conversion, not only on reset.
    SetAll(r.reserved1624, 0.0);
    SetAll(r.reserved1640, 0.0);

    const std::uint16_t status = RawU16(raw.radioStatus);
    const bool nav1Ils = Bit(status, 6) != 0;
    const bool nav2Ils = Bit(status, 12) != 0;
    r.navValid[0] = Bit(status, 1);
    r.navValid[1] = Bit(status, 2);
    r.adfValid[0] = Bit(status, 3);
    r.adfValid[1] = Bit(status, 11);
    // ILS validity needs both the side's NAV valid bit and its ILS bit: status 0x0042 (bits 1 and
    // 6) sets ilsValid[0], while 0x0040 alone leaves it 0.
    r.ilsValid[0] = Flag(Bit(status, 1) != 0 && nav1Ils);
    r.ilsValid[1] = Flag(Bit(status, 2) != 0 && nav2Ils);
    r.navValidRepeat[0] = r.navValid[0];
    r.navValidRepeat[1] = r.navValid[1];

    r.comFreqMhz[0].Set(BcdFrequencyMhz(RawU16(raw.com1Frequency)));
    r.comFreqMhz[1].Set(BcdFrequencyMhz(RawU16(raw.com2Frequency)));
    r.adfFreqKhz[0].Set(AdfFrequencyKhz(RawU16(raw.adf1Main), RawU16(raw.adf1Extended)));
    r.adfFreqKhz[1].Set(AdfFrequencyKhz(RawU16(raw.adf2Main), RawU16(raw.adf2Extended)));
    r.navFreqMhz[0].Set(BcdFrequencyMhz(RawU16(raw.nav1Frequency)));
    r.navFreqMhz[1].Set(BcdFrequencyMhz(RawU16(raw.nav2Frequency)));
    // Both sides show NAV1's course and DME1's distance, each from a read of its own.
    r.navCourseDeg[0].Set(static_cast<double>(RawI16(raw.navCourse1)));
    r.navCourseDeg[1].Set(static_cast<double>(RawI16(raw.navCourse2)));
    r.dmeDistanceNm[0].Set(DmeDistanceFromText(raw.dmeDistance1));
    r.dmeDistanceNm[1].Set(DmeDistanceFromText(raw.dmeDistance2));
    r.navAuxValue[0].Set(static_cast<double>(RawI16(raw.navAux1)));
    r.navAuxValue[1].Set(static_cast<double>(RawI16(raw.navAux2)));
    r.adfBearingDeg[0].Set(
        Normalised360(static_cast<double>(RawI16(raw.adfBearing1)) * 360.0 * 0x1p-16));
    r.adfBearingDeg[1].Set(
        Normalised360(static_cast<double>(RawI16(raw.adfBearing2)) * 360.0 * 0x1p-16));

    CopyIdentifier(raw.navIdent1, r.navIdent[0]);
    CopyIdentifier(raw.navIdent2, r.navIdent[1]);
    CopyIdentifier(raw.adfIdent1, r.adfIdent[0]);
    CopyIdentifier(raw.adfIdent2, r.adfIdent[1]);
    // The ILS identifier is the NAV identifier while that radio is tuned to an ILS.
    if (nav1Ils) {
        CopyIdentifier(raw.navIdent1, r.ilsIdent[0]);
    } else {
        r.ilsIdent[0].Write("");
    }
    if (nav2Ils) {
        CopyIdentifier(raw.navIdent2, r.ilsIdent[1]);
    } else {
        r.ilsIdent[1].Write("");
    }
}
