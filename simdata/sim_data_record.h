// SimDataRecord: the simulator data record sent to clients, 2280 bytes, packed and
// little-endian. The field list below is its one definition: it declares the struct,
// checks every offset at compile time, and builds the field table that tools and tests
// use to decode a record by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "wire/record_field_info.h"
#include "wire/record_field_types.h"

// F(name, element type, element count, offset). Arrays [2] are by side (0 captain,
// 1 first officer), [4] by engine; byte[7][2] and the like are flattened pair by pair.
#define FSV_SIM_DATA_FIELDS(F)                     \
    /* header */                                   \
    F(recordTag, FixedText<8>, 1, 0)               \
    F(simulatorName, FixedText<8>, 1, 8)           \
    F(platformName, FixedText<8>, 1, 16)           \
    /* position, air data and attitude */          \
    F(utcTimeSec, LeF64, 1, 24)                    \
    F(seaLevelPressureHpa, LeF64, 1, 32)           \
    F(standardPressureHpa, LeF64, 1, 40)           \
    F(outsideAirTempC, LeF64, 1, 48)               \
    F(staticAirTempC, LeF64, 1, 56)                \
    F(reserved64, std::uint8_t, 1, 64)             \
    F(reserved65, std::uint8_t, 7, 65)             \
    F(magneticVariationDeg, LeF64, 1, 72)          \
    F(windDirectionDeg, LeF64, 1, 80)              \
    F(windSpeedKt, LeF64, 1, 88)                   \
    F(latitudeDeg, LeF64, 1, 96)                   \
    F(longitudeDeg, LeF64, 1, 104)                 \
    F(altitudeMslFt, LeF64, 1, 112)                \
    F(pressureAltitude, LeF64, 1, 120)             \
    F(groundTrackDeg, LeF64, 1, 128)               \
    F(headingTrueDeg, LeF64, 1, 136)               \
    F(trueAirspeedKt, LeF64, 1, 144)               \
    F(machNumber, LeF64, 1, 152)                   \
    F(groundSpeedKt, LeF64, 1, 160)                \
    F(verticalSpeedFpm, LeF64, 1, 168)             \
    F(pitchDeg, LeF64, 1, 176)                     \
    F(bankDeg, LeF64, 1, 184)                      \
    F(reserved192, LeF64, 3, 192)                  \
    /* side-by-side flight instruments */          \
    F(airDataValid, std::uint8_t, 2, 216)          \
    F(reserved218, std::uint8_t, 6, 218)           \
    F(altimeterSettingHpa, LeF64, 2, 224)          \
    F(sidePressureAltitude, LeF64, 2, 240)         \
    F(indicatedAltitudeFt, LeF64, 2, 256)          \
    F(sideStaticAirTempC, LeF64, 2, 272)           \
    F(sideTrueAirspeedKt, LeF64, 2, 288)           \
    F(indicatedAirspeedKt, LeF64, 2, 304)          \
    F(barberPoleSpeedKt, LeF64, 2, 320)            \
    F(sideMach, LeF64, 2, 336)                     \
    F(airDataStatus, std::uint8_t, 14, 352)        \
    F(reserved366, std::uint8_t, 2, 366)           \
    F(standbyAltimeterSettingHpa, LeF64, 1, 368)   \
    F(standbyPressureAltitude, LeF64, 1, 376)      \
    F(standbyIndicatedAltitudeFt, LeF64, 1, 384)   \
    F(sidePitchDeg, LeF64, 2, 392)                 \
    F(sideBankDeg, LeF64, 2, 408)                  \
    F(headingMagneticDeg, LeF64, 2, 424)           \
    F(sideVerticalSpeedFpm, LeF64, 2, 440)         \
    F(turnRateDegPerSec, LeF64, 2, 456)            \
    F(standbyHeadingMagneticDeg, LeF64, 1, 472)    \
    F(turnCoordinatorBall, LeF64, 1, 480)          \
    F(radioAltitudeFt, LeF64, 2, 488)              \
    F(loadFactorG, LeF64, 1, 504)                  \
    /* controls, navigation indication and fuel */ \
    F(elevatorTrimDeg, LeF64, 1, 512)              \
    F(aileronTrimDeg, LeF64, 1, 520)               \
    F(rudderTrimDeg, LeF64, 1, 528)                \
    F(gearNoseDown, LeF64, 1, 536)                 \
    F(gearLeftDown, LeF64, 1, 544)                 \
    F(gearRightDown, LeF64, 1, 552)                \
    F(flapAngleDeg, LeF64, 1, 560)                 \
    F(flapLeverPosition, LeF64, 1, 568)            \
    F(reserved576, LeF64, 1, 576)                  \
    F(spoilerLeverPosition, LeF64, 1, 584)         \
    F(spoilersArmed, std::uint8_t, 1, 592)         \
    F(reserved593, std::uint8_t, 3, 593)           \
    F(reserved596, std::uint8_t, 2, 596)           \
    F(reserved598, std::uint8_t, 2, 598)           \
    F(navIndicationOn, std::uint8_t, 10, 600)      \
    F(glideslopeValid, std::uint8_t, 2, 610)       \
    F(nav1Valid, std::uint8_t, 2, 612)             \
    F(reserved614, std::uint8_t, 6, 614)           \
    F(glideslopeValidRepeat, std::uint8_t, 2, 620) \
    F(reserved622, std::uint8_t, 6, 622)           \
    F(nav1FromFlag, std::uint8_t, 2, 628)          \
    F(nav1ToFlag, std::uint8_t, 2, 630)            \
    F(reserved632, std::uint8_t, 7, 632)           \
    F(navFixedOn, std::uint8_t, 4, 639)            \
    F(reserved643, std::uint8_t, 5, 643)           \
    F(fuelLevelPct, LeF64, 9, 648)                 \
    F(reserved720, LeF64, 3, 720)                  \
    F(fuelCapacityGal, LeF64, 9, 744)              \
    F(reserved816, LeF64, 5, 816)                  \
    F(pressurePsi, LeF64, 3, 856)                  \
    F(reserved880, LeF64, 2, 880)                  \
    F(reserved896, std::uint8_t, 7, 896)           \
    F(reserved903, std::uint8_t, 1, 903)           \
    /* engine instruments */                       \
    F(engineN1Pct, LeF64, 4, 904)                  \
    F(engineN2Pct, LeF64, 4, 936)                  \
    F(engineEpr, LeF64, 4, 968)                    \
    F(engineEgtC, LeF64, 4, 1000)                  \
    F(engineVibration, LeF64, 4, 1032)             \
    F(engineHydPressPsi, LeF64, 4, 1064)           \
    F(engineHydQty, LeF64, 4, 1096)                \
    F(engineValue0920, LeF64, 4, 1128)             \
    F(enginePropRpm, LeF64, 4, 1160)               \
    F(engineValue08F0, LeF64, 4, 1192)             \
    F(engineFuelFlowPph, LeF64, 4, 1224)           \
    F(engineValue08F8, LeF64, 4, 1256)             \
    F(engineOilTempC, LeF64, 4, 1288)              \
    F(engineOilPressPsi, LeF64, 4, 1320)           \
    F(engineValue0900, LeF64, 4, 1352)             \
    F(engineOilQtyPct, LeF64, 4, 1384)             \
    F(engineSpare, LeF64, 4, 1416)                 \
    F(engineValue37F0, LeF64, 4, 1448)             \
    F(engineStarterOn, LeI32, 4, 1480)             \
    F(engineZeroFlags, std::uint8_t, 81, 1496)     \
    F(engineStarterOnFlag, std::uint8_t, 4, 1577)  \
    F(glideslopeValidCopy, std::uint8_t, 2, 1581)  \
    F(nav1ValidCopy, std::uint8_t, 2, 1583)        \
    F(reserved1585, std::uint8_t, 7, 1585)         \
    /* radios and navaids */                       \
    F(gsDeviation, LeF64, 2, 1592)                 \
    F(locDeviation, LeF64, 2, 1608)                \
    F(reserved1624, LeF64, 2, 1624)                \
    F(reserved1640, LeF64, 2, 1640)                \
    F(navValid, std::uint8_t, 2, 1656)             \
    F(adfValid, std::uint8_t, 2, 1658)             \
    F(ilsValid, std::uint8_t, 2, 1660)             \
    F(navValidRepeat, std::uint8_t, 2, 1662)       \
    F(comFreqMhz, LeF64, 2, 1664)                  \
    F(adfFreqKhz, LeF64, 2, 1680)                  \
    F(navFreqMhz, LeF64, 2, 1696)                  \
    F(navCourseDeg, LeF64, 2, 1712)                \
    F(dmeDistanceNm, LeF64, 2, 1728)               \
    F(navAuxValue, LeF64, 2, 1744)                 \
    F(adfBearingDeg, LeF64, 2, 1760)               \
    F(navIdent, FixedText<6>, 2, 1776)             \
    F(adfIdent, FixedText<6>, 2, 1788)             \
    F(ilsIdent, FixedText<6>, 2, 1800)             \
    F(reservedIdent, FixedText<6>, 2, 1812)        \
    /* flight director, autopilot and tail */      \
    F(fixedOnFlags, std::uint8_t, 6, 1824)         \
    F(fixedOffFlags, std::uint8_t, 6, 1830)        \
    F(markerOuter, std::uint8_t, 1, 1836)          \
    F(markerMiddle, std::uint8_t, 1, 1837)         \
    F(markerInner, std::uint8_t, 1, 1838)          \
    F(fdActive, std::uint8_t, 2, 1839)             \
    F(reserved1841, std::uint8_t, 7, 1841)         \
    F(fdPitchDeg, LeF64, 2, 1848)                  \
    F(fdBankDeg, LeF64, 2, 1864)                   \
    F(fixedOffFlags1880, std::uint8_t, 2, 1880)    \
    F(reserved1882, std::uint8_t, 6, 1882)         \
    F(apSelHeadingDeg, LeF64, 1, 1888)             \
    F(apSelSpeedKt, LeF64, 1, 1896)                \
    F(apSelMach, LeF64, 1, 1904)                   \
    F(apSelAltitudeFt, LeF64, 1, 1912)             \
    F(apSelVertSpeedFpm, LeF64, 1, 1920)           \
    F(apSelN1Pct, LeF64, 1, 1928)                  \
    F(reserved1936, std::uint8_t, 4, 1936)         \
    F(apEngaged, std::uint8_t, 1, 1940)            \
    F(atArmed, std::uint8_t, 1, 1941)              \
    F(reserved1942, std::uint8_t, 1, 1942)         \
    F(apHdgMode, std::uint8_t, 2, 1943)            \
    F(apAltMode, std::uint8_t, 2, 1945)            \
    F(apVsMode, std::uint8_t, 2, 1947)             \
    F(apSpeedMode, std::uint8_t, 2, 1949)          \
    F(apMachMode, std::uint8_t, 2, 1951)           \
    F(apN1Mode, std::uint8_t, 2, 1953)             \
    F(apNavMode, std::uint8_t, 2, 1955)            \
    F(apNavModeRepeat, std::uint8_t, 2, 1957)      \
    F(apGsMode, std::uint8_t, 2, 1959)             \
    F(apGsModeRepeat, std::uint8_t, 2, 1961)       \
    F(fixedOffModes, std::uint8_t, 10, 1963)       \
    F(fixedOffMode1973, std::uint8_t, 1, 1973)     \
    F(apDisengaged, std::uint8_t, 1, 1974)         \
    F(fdActiveRepeat, std::uint8_t, 2, 1975)       \
    F(fixedModes1977, std::uint8_t, 4, 1977)       \
    F(reserved1981, std::uint8_t, 3, 1981)         \
    F(tail1984, LeI32, 2, 1984)                    \
    F(tail1992, LeI32, 10, 1992)                   \
    F(tail2032, std::uint8_t, 6, 2032)             \
    F(tail2038, std::uint8_t, 1, 2038)             \
    F(reserved2039, std::uint8_t, 1, 2039)         \
    F(tail2040, LeI32, 1, 2040)                    \
    F(tail2044, LeI32, 1, 2044)                    \
    F(tail2048, LeI16, 1, 2048)                    \
    F(tail2050, std::uint8_t, 1, 2050)             \
    F(tail2051, LeI16, 1, 2051)                    \
    F(reserved2053, std::uint8_t, 3, 2053)         \
    F(tail2056, LeI32, 1, 2056)                    \
    F(tail2060, LeI16, 1, 2060)                    \
    F(tail2062, std::uint8_t, 14, 2062)            \
    F(tail2076, LeI32, 1, 2076)                    \
    F(tail2080, LeI16, 1, 2080)                    \
    F(reserved2082, std::uint8_t, 2, 2082)         \
    F(tail2084, LeI32, 1, 2084)                    \
    F(tail2088, LeI32, 1, 2088)                    \
    F(tail2092, LeI32, 1, 2092)                    \
    F(tail2096, LeI32, 1, 2096)                    \
    F(tail2100, std::uint8_t, 16, 2100)            \
    F(tail2116, LeI32, 2, 2116)                    \
    F(reserved2124, std::uint8_t, 4, 2124)         \
    F(tail2128, LeF64, 1, 2128)                    \
    F(tail2136, LeI32, 1, 2136)                    \
    F(tail2140, LeI32, 4, 2140)                    \
    F(tail2156, LeI32, 4, 2156)                    \
    F(reserved2172, std::uint8_t, 4, 2172)         \
    F(tail2176, LeF64, 4, 2176)                    \
    F(tail2208, LeF64, 4, 2208)                    \
    F(tail2240, LeF64, 4, 2240)                    \
    F(tail2272, std::uint8_t, 1, 2272)             \
    F(reserved2273, std::uint8_t, 7, 2273)

// The record has one member per row of the list, in list order, so each row's offset must equal
// the sum of the sizes of the rows above it. For example, reserved64 is 1 byte at 64 and
// reserved65 is 7 bytes at 65, so magneticVariationDeg starts at 72. Growing or shrinking a field
// means shrinking or growing a neighbouring reserved field, or moving every later offset and the
// record size. The checks below reject any mismatch at build time.
struct SimDataRecord {
// Only the type and count columns shape the member; the offset column is used only by the offset
// checks. ResetRadioFields binds &r.gsDeviation to an LeF64(*)[2], so for that row
// RecordField<LeF64, 2> must be exactly an LeF64[2].
#define FSV_DECLARE_FIELD(name, type, count, offset) RecordField<type, count> name;
    // Declaration order is offset order, so moving a row changes where its bytes go on the wire,
    // and the offset checks then fail for every row it passes.
    FSV_SIM_DATA_FIELDS(FSV_DECLARE_FIELD)
#undef FSV_DECLARE_FIELD
};

// This is the last row's offset plus its size: reserved2273, 7 bytes at 2273, ends at 2280.
// RecordBytes and the field table's FieldsTileRecord check both use this same constant.
inline constexpr std::size_t kSimDataRecordBytes = 2280;

// Catches a row that was added or grown without changing the constant, and the reverse, before any
// offset is compared.
static_assert(sizeof(SimDataRecord) == kSimDataRecordBytes);
// With alignment 1, no member needs padding in front of it and the record may start at any byte
// address, so the offset column can pack LeF64 values at offsets such as 65 + 7 = 72 without gaps
// being inserted.
static_assert(alignof(SimDataRecord) == 1);
// Needed so that the record can be copied byte for byte and viewed as raw bytes through
// RecordBytes; a member with a user-provided copy or destructor would fail this assert.
static_assert(std::is_trivially_copyable_v<SimDataRecord>);
// offsetof is only conditionally supported on types that are not standard-layout, so the offset
// checks below depend on this property staying true.
static_assert(std::is_standard_layout_v<SimDataRecord>);
// Each row gets its own static_assert, and the message names the row, so a shifted layout is
// reported at the first field that moved. For example, making reserved65 six bytes puts
// magneticVariationDeg at 71, and the build stops with "offset of magneticVariationDeg".
#define FSV_CHECK_FIELD_OFFSET(name, type, count, offset) \
    static_assert(offsetof(SimDataRecord, name) == (offset), "offset of " #name);
// Expands the check once for every row of the list, including the reserved and tail rows.
FSV_SIM_DATA_FIELDS(FSV_CHECK_FIELD_OFFSET)
#undef FSV_CHECK_FIELD_OFFSET

// The record as the bytes that go on the wire, and back.
inline std::span<const std::uint8_t, kSimDataRecordBytes> RecordBytes(const SimDataRecord& record) {
    // The span aliases the record itself rather than a copy: it stays valid only while `record`
    // lives, and it shows any later change to it. Its fixed extent makes the size a compile-time
    // 2280, in the member order that the checks above fix.
    return std::span<const std::uint8_t, kSimDataRecordBytes>(
        reinterpret_cast<const std::uint8_t*>(&record), kSimDataRecordBytes);
}

using SimDataField = RecordFieldInfo;

// Every field of the record, in the order of their offsets.
std::span<const SimDataField> SimDataFields();

// The field called `name`, or nullptr.
const SimDataField* FindSimDataField(std::string_view name);
