// The conversion of every field group from raw FSUIPC values. Expected values are the
// IEEE results of the arithmetic as written, worked out independently of this code.
#include "simdata/field_groups.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "simdata/conversions.h"
#include "tests/support/case_name.h"

namespace {

// Writes the low N bytes of value in little-endian order, so a negative value lands in two's
// complement: -1 in a 4-byte slot becomes FF FF FF FF. Bits above the slot's width are dropped, so
// a value too wide for the slot is cut short without notice.
template <std::size_t N>
void Put(std::uint8_t (&slot)[N], std::int64_t value) {
    for (std::size_t i = 0; i < N; ++i)
        slot[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}
// Stores the double's exact bit pattern through le::Store64, so NaN and infinity reach the
// conversion unchanged instead of passing through any integer rounding.
void PutF64(std::uint8_t (&slot)[8], double value) {
    le::Store64(slot, std::bit_cast<std::uint64_t>(value));
}
// The 4-byte counterpart of PutF64, storing a float's exact bits for the single-precision raw
// slots.
void PutF32(std::uint8_t (&slot)[4], float value) {
    le::Store32(slot, std::bit_cast<std::uint32_t>(value));
}
// The slot is zeroed first, so the bytes after the text are NULs whenever length is less than N.
// When length equals N, no terminator is written at all. length must not exceed N, since memcpy
// writes length bytes into the slot.
template <std::size_t N>
void PutText(std::uint8_t (&slot)[N], const char* text, std::size_t length) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, length);
}

// A record as one cycle leaves it: reset, then every group converted from `raw`.
SimDataRecord Converted(const RawValues& raw) {
    // Value-initialisation zeroes every byte before the reset, so each case starts from the same
    // content. NeverWrittenBytesKeepWhatTheyHeld starts from 0xAB instead, to see which bytes
    // nothing writes.
    SimDataRecord record{};
    // The reset must come before the conversion. Fields a cycle does not write keep the reset's
    // values, such as standbyAltimeterSettingHpa at 1013.0.
    ResetFieldGroups(record);
    ConvertFieldGroups(raw, 0, record);
    return record;
}

// One numeric case. raw fills the raw slots, field picks one double out of the converted record,
// and expected is the exact IEEE result the conversion must produce.
struct NumberCase {
    const char* name;
    std::function<void(RawValues&)> raw;
    std::function<double(const SimDataRecord&)> field;
    double expected;
};

// Parameterised over NumberCase. Each INSTANTIATE_TEST_SUITE_P below adds one group of cases under
// its own prefix, named through CaseName from the case's name.
class FieldConversionTest : public ::testing::TestWithParam<NumberCase> {};

// Runs the case's raw setter on a zeroed RawValues, converts it as one cycle does, and checks the
// chosen field.
TEST_P(FieldConversionTest, GivesTheBitsOfTheWrittenArithmetic) {
    RawValues raw{};
    GetParam().raw(raw);
    const double actual = GetParam().field(Converted(raw));
    // The doubles are compared as bit patterns. A last-bit rounding difference fails, and 0.0 and
    // -0.0 count as different, where a floating-point == would accept both.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual),
              std::bit_cast<std::uint64_t>(GetParam().expected))
        << "got " << actual << ", expected " << GetParam().expected;
}

// rawSetting is a statement run on r, and fieldExpression is evaluated on f. Several settings are
// joined with the comma operator inside parentheses so the macro sees one argument, and (void)r
// stands for "set nothing".
#define CASE(name, rawSetting, fieldExpression, expected)                    \
    NumberCase {                                                             \
        name, [](RawValues& r) { rawSetting; },                              \
            [](const SimDataRecord& f) { return fieldExpression; }, expected \
    }

// The expected values show the scales. Heading runs 360/2^32 degrees per unit, read as unsigned:
// 2^30 gives 90, -2^31 gives 180, and -1 gives 2^32-1 units, just under 360. Pitch and bank flip
// the sign. Altitude is metres times 3.28084, so -30 gives -98.4252, while -31 falls below the
// floor and gives 0.0. Airspeed is 128 units per knot with a 600-knot limit, so 76801 gives 0.0.
// Mach is 20480 units per Mach up to 4.0.
INSTANTIATE_TEST_SUITE_P(
    Position, FieldConversionTest,
    ::testing::Values(
        CASE("HeadingMostNegative", Put(r.heading, -2147483648LL), f.headingTrueDeg.Get(), 180.0),
        CASE("HeadingQuarter", Put(r.heading, 1073741824), f.headingTrueDeg.Get(), 90.0),
        CASE("HeadingJustBelowZero", Put(r.heading, -1), f.headingTrueDeg.Get(),
             359.99999991618097),
        CASE("PitchNoseUp", Put(r.pitch, -1073741824), f.pitchDeg.Get(), 90.0),
        CASE("PitchNoseDown", Put(r.pitch, 1073741824), f.pitchDeg.Get(), -90.0),
        CASE("BankRightDown", Put(r.bank, -1073741824), f.bankDeg.Get(), 90.0),
        CASE("LatitudeNorthPole", Put(r.latitude, 42957189152768000LL), f.latitudeDeg.Get(), 90.0),
        CASE("LongitudeMostNegative", Put(r.longitude, std::numeric_limits<std::int64_t>::min()),
             f.longitudeDeg.Get(), -180.0),
        CASE("LongitudeQuarter", Put(r.longitude, 4611686018427387904LL), f.longitudeDeg.Get(),
             90.0),
        CASE("AltitudeJustAboveFloor", Put(r.altitudeMetres, -30), f.altitudeMslFt.Get(), -98.4252),
        CASE("AltitudeBelowFloor", Put(r.altitudeMetres, -31), f.altitudeMslFt.Get(), 0.0),
        CASE("AltitudeFractionUnsigned",
             (Put(r.altitudeMetres, 100), Put(r.altitudeFraction, 2147483648LL)),
             f.altitudeMslFt.Get(), 329.72442),
        CASE("AirspeedAtLimit", Put(r.trueAirspeed, 76800), f.trueAirspeedKt.Get(), 600.0),
        CASE("AirspeedAboveLimit", Put(r.trueAirspeed, 76801), f.trueAirspeedKt.Get(), 0.0),
        CASE("AirspeedNegative", Put(r.trueAirspeed, -1), f.trueAirspeedKt.Get(), 0.0),
        CASE("MachAtLimit", Put(r.mach, 81920), f.machNumber.Get(), 4.0),
        CASE("MachAboveLimit", Put(r.mach, 81921), f.machNumber.Get(), 0.0),
        CASE("MachPointEight", Put(r.mach, 16384), f.machNumber.Get(), 0.8),
        CASE("GroundSpeedBelowLimit", Put(r.groundSpeed, 20228783), f.groundSpeedKt.Get(),
             599.9999765297241),
        CASE("GroundSpeedAboveLimit", Put(r.groundSpeed, 20228784), f.groundSpeedKt.Get(), 0.0),
        CASE("ClimbAtLimit", Put(r.verticalSpeed, 19507), f.verticalSpeedFpm.Get(),
             14999.846690625),
        CASE("ClimbAboveLimit", Put(r.verticalSpeed, 19508), f.verticalSpeedFpm.Get(), 0.0),
        CASE("DescentAtLimit", Put(r.verticalSpeed, -19507), f.verticalSpeedFpm.Get(),
             -14999.846690625),
        CASE("DescentBelowLimit", Put(r.verticalSpeed, -19508), f.verticalSpeedFpm.Get(), 0.0),
        CASE("ClimbSlow", Put(r.verticalSpeed, 256), f.verticalSpeedFpm.Get(), 196.8504),
        CASE("VariationWest", Put(r.magneticVariation, -32768), f.magneticVariationDeg.Get(),
             -180.0),
        CASE("VariationEast", Put(r.magneticVariation, 32767), f.magneticVariationDeg.Get(),
             179.9945068359375),
        CASE("TrackStill", (void)r, f.groundTrackDeg.Get(), 0.0),
        CASE("TrackSouth", PutF64(r.trackComponentB, -1.0), f.groundTrackDeg.Get(),
             179.99999999998815),
        CASE("TrackWest", PutF64(r.trackComponentA, -1.0), f.groundTrackDeg.Get(),
             270.0000000000059),
        CASE("TrackEast", PutF64(r.trackComponentA, 1.0), f.groundTrackDeg.Get(),
             89.99999999999407),
        CASE("TrackOblique", (PutF64(r.trackComponentA, 3.0), PutF64(r.trackComponentB, 4.0)),
             f.groundTrackDeg.Get(), 36.86989764584159),
        CASE("TemperatureWarm", Put(r.outsideTemperature, 5120), f.outsideAirTempC.Get(), 20.0),
        CASE("TemperatureColdStatic", Put(r.outsideTemperature, -12800), f.staticAirTempC.Get(),
             -50.0),
        CASE("WindSpeedKnots", PutF64(r.windSpeed, 10.0), f.windSpeedKt.Get(), 19.438444924406),
        CASE("PressureCopied", PutF64(r.seaLevelPressure, 1009.5), f.seaLevelPressureHpa.Get(),
             1009.5),
        CASE("StandardPressureOncePolled", (void)r, f.standardPressureHpa.Get(), 1013.2)),
    CaseName());

// Altimeter settings are 16 units per hPa, so 16210 gives 1013.125. For the magnetic heading, a
// variation word of 1820 is 1820*180/32768 = 9.99755859375 degrees, and true heading 0 minus that,
// wrapped, is 350.00244140625. Turn rate is 3/512 degrees per second per unit. The ball is 3/128
// per unit, so -128 gives -3.0 and 127 gives 2.9765625. Radio altitude is metres in units of
// 1/65536, and load factor is 625 units per g. Indicated altitude has no range test, so -50 stays
// -50.0.
INSTANTIATE_TEST_SUITE_P(
    Instruments, FieldConversionTest,
    ::testing::Values(
        CASE("AltimeterCaptain", Put(r.altimeterSetting, 16210), f.altimeterSettingHpa[0].Get(),
             1013.125),
        CASE("AltimeterFirstOfficer", Put(r.altimeterSetting, 16212),
             f.altimeterSettingHpa[1].Get(), 1013.25),
        CASE("StandbyAltimeterKeepsItsReset", Put(r.altimeterSetting, 16212),
             f.standbyAltimeterSettingHpa.Get(), 1013.0),
        CASE("MagneticWithVariationFromItsWord", Put(r.magneticVariation, 1820),
             f.headingMagneticDeg[0].Get(), 350.00244140625),
        CASE("IndicatedAirspeedAtLimit", Put(r.indicatedAirspeed, 76800),
             f.indicatedAirspeedKt[0].Get(), 600.0),
        CASE("IndicatedAirspeedAboveLimit", Put(r.indicatedAirspeed, 76801),
             f.indicatedAirspeedKt[1].Get(), 0.0),
        CASE("IndicatedAirspeedNegative", Put(r.indicatedAirspeed, -1),
             f.indicatedAirspeedKt[0].Get(), 0.0),
        CASE("BarberPoleAboveLimit", Put(r.barberPoleSpeed, 76801), f.barberPoleSpeedKt[0].Get(),
             0.0),
        CASE("IndicatedAltitudeNoRange", Put(r.indicatedAltitude, -50),
             f.indicatedAltitudeFt[0].Get(), -50.0),
        CASE("StandbyIndicatedAltitude", Put(r.indicatedAltitude, 35000),
             f.standbyIndicatedAltitudeFt.Get(), 35000.0),
        CASE("TurnRight", Put(r.turnRate, 512), f.turnRateDegPerSec[0].Get(), 3.0),
        CASE("TurnLeft", Put(r.turnRate, -512), f.turnRateDegPerSec[1].Get(), -3.0),
        CASE("BallFullLeft", Put(r.turnBall, -128), f.turnCoordinatorBall.Get(), -3.0),
        CASE("BallFullRight", Put(r.turnBall, 127), f.turnCoordinatorBall.Get(), 2.9765625),
        CASE("RadioAltitudeOneMetre", Put(r.radioAltitude, 65536), f.radioAltitudeFt[1].Get(),
             3.28084),
        CASE("RadioAltitudeSmall", Put(r.radioAltitude, 1000), f.radioAltitudeFt[0].Get(),
             0.0500616455078125),
        CASE("LoadFactorOne", Put(r.loadFactor, 625), f.loadFactorG.Get(), 1.0),
        CASE("LoadFactorNegative", Put(r.loadFactor, -625), f.loadFactorG.Get(), -1.0),
        CASE("SideVerticalSpeedAboveLimit", Put(r.verticalSpeed, 19508),
             f.sideVerticalSpeedFpm[1].Get(), 0.0),
        CASE("SideTrueAirspeedTakesTheReplacement", Put(r.trueAirspeed, 76801),
             f.sideTrueAirspeedKt[0].Get(), 0.0),
        CASE("SidePressureAltitudeCopied", PutF64(r.pressureAltitude, 12345.5),
             f.sidePressureAltitude[1].Get(), 12345.5)),
    CaseName());

// Gear counts as down at 16383 or more and as up below that, negatives included. The flap angle is
// the mean of the two flap words at 256 units per degree: 3840 on both sides gives 15.0, and on
// the left alone 7.5. The flap and spoiler levers are divided by 16383, so 8192 gives 0.50003.
// Fuel level is 8388608 units per percent. Both pressure elements turn 430000.0 into exactly
// 2967.0, each from its own raw slot.
INSTANTIATE_TEST_SUITE_P(
    Controls, FieldConversionTest,
    ::testing::Values(
        CASE("GearJustBelowDown", Put(r.gearNose, 16382), f.gearNoseDown.Get(), 0.0),
        CASE("GearDown", Put(r.gearLeft, 16383), f.gearLeftDown.Get(), 1.0),
        CASE("GearBeyondDown", Put(r.gearRight, 20000), f.gearRightDown.Get(), 1.0),
        CASE("GearNegative", Put(r.gearNose, -1), f.gearNoseDown.Get(), 0.0),
        CASE("FlapsBoth", (Put(r.flapLeft, 3840), Put(r.flapRight, 3840)), f.flapAngleDeg.Get(),
             15.0),
        CASE("FlapsLeftOnly", Put(r.flapLeft, 3840), f.flapAngleDeg.Get(), 7.5),
        CASE("FlapLeverFull", Put(r.flapLever, 16383), f.flapLeverPosition.Get(), 1.0),
        CASE("FlapLeverHalf", Put(r.flapLever, 8192), f.flapLeverPosition.Get(),
             0.5000305194408838),
        CASE("SpoilerLever", Put(r.spoilerLever, 4800), f.spoilerLeverPosition.Get(),
             0.2929866324848929),
        CASE("ElevatorTrim", PutF64(r.elevatorTrim, 0.1), f.elevatorTrimDeg.Get(),
             5.7295779512900005),
        CASE("FuelHalfFull", Put(r.fuelLevelRightTip, 419430400), f.fuelLevelPct[8].Get(), 50.0),
        CASE("FuelFull", Put(r.fuelLevelCentre, 838860800), f.fuelLevelPct[0].Get(), 100.0),
        CASE("FuelCapacity", Put(r.fuelCapacityLeftAux, 1000), f.fuelCapacityGal[5].Get(), 1000.0),
        CASE("PressureFirstElement", PutF64(r.pressure2D08, 430000.0), f.pressurePsi[0].Get(),
             2967.0),
        CASE("PressureSecondElement", PutF64(r.pressure2B08, 430000.0), f.pressurePsi[1].Get(),
             2967.0)),
    CaseName());

// N1 and N2 are 16384 units per 100 percent, limited to 150 percent (24576), with negatives giving
// 0.0. EGT arrives in Rankine and becomes (R - 491.67) * 5/9 Celsius, so 5891.67 gives 3000.0.
// Anything below 0 or above 3000, infinity included, gives 0.0. EPR allows 0 to 4.0. Prop RPM is
// the float scaler times N1/65536, so 2000 * 16384/65536 = 500, and a negative N1 gives -500 with
// no clamp.
INSTANTIATE_TEST_SUITE_P(
    Engines, FieldConversionTest,
    ::testing::Values(
        CASE("N1Full", Put(r.engineN1[0], 16384), f.engineN1Pct[0].Get(), 100.0),
        CASE("N1AtLimit", Put(r.engineN1[1], 24576), f.engineN1Pct[1].Get(), 150.0),
        CASE("N1AboveLimit", Put(r.engineN1[2], 24577), f.engineN1Pct[2].Get(), 0.0),
        CASE("N2Negative", Put(r.engineN2[3], -1), f.engineN2Pct[3].Get(), 0.0),
        CASE("EgtAtZero", PutF64(r.engineEgtRankine[0], 491.67), f.engineEgtC[0].Get(), 0.0),
        CASE("EgtAtLimit", PutF64(r.engineEgtRankine[1], 5891.67), f.engineEgtC[1].Get(), 3000.0),
        CASE("EgtAboveLimit", PutF64(r.engineEgtRankine[2], 5891.7), f.engineEgtC[2].Get(), 0.0),
        CASE("EgtBelowZero", PutF64(r.engineEgtRankine[3], 400.0), f.engineEgtC[3].Get(), 0.0),
        CASE("EgtInfinite", PutF64(r.engineEgtRankine[0], std::numeric_limits<double>::infinity()),
             f.engineEgtC[0].Get(), 0.0),
        CASE("EprAtLimit", PutF64(r.engineEpr[0], 4.0), f.engineEpr[0].Get(), 4.0),
        CASE("EprAboveLimit", PutF64(r.engineEpr[1], 4.0001), f.engineEpr[1].Get(), 0.0),
        CASE("EprNegative", PutF64(r.engineEpr[2], -0.1), f.engineEpr[2].Get(), 0.0),
        CASE("OilPressureNegative", Put(r.engineOilPressure[0], -16384),
             f.engineOilPressPsi[0].Get(), -55.0),
        CASE("OilTemperature", Put(r.engineOilTemperature[1], 16384), f.engineOilTempC[1].Get(),
             140.0),
        CASE("PropRpm", (PutF32(r.enginePropRpmScaler[2], 2000.0f), Put(r.engineN1[2], 16384)),
             f.enginePropRpm[2].Get(), 500.0),
        CASE("PropRpmNegativeN1",
             (PutF32(r.enginePropRpmScaler[3], 2000.0f), Put(r.engineN1[3], -16384)),
             f.enginePropRpm[3].Get(), -500.0),
        CASE("Value08F8Divided", Put(r.engineValue08F8[0], 288), f.engineValue08F8[0].Get(), 2.0),
        CASE("Value0900FourthEngine", Put(r.engineValue0900[3], 16384), f.engineValue0900[3].Get(),
             1.0),
        CASE("Value0920Single", PutF32(r.engineValue0920[1], 0.5f), f.engineValue0920[1].Get(),
             6.0),
        CASE("FuelFlowCopied", PutF64(r.engineFuelFlow[2], 5123.25), f.engineFuelFlowPph[2].Get(),
             5123.25),
        CASE("Value37F0", PutF64(r.engineValue37F0[1], 0.25), f.engineValue37F0[1].Get(), 25.0)),
    CaseName());

// COM and NAV words are BCD digits after a leading 1: 0x2345 gives 123.45, and 0 gives 100.0. A
// nibble above nine is taken at face value, so 0x2A00 gives 1 + 2 + 10 tens, which is 130.0. For
// ADF, the main word holds hundreds, tens and units (234), and the extended word holds thousands
// and tenths (1 and 5), giving 1234.5; higher nibbles in either word are ignored. Bearings are
// 360/65536 degrees per unit, wrapped, so -16384 gives 270.0. Needles are divided by 128.
INSTANTIATE_TEST_SUITE_P(
    Radios, FieldConversionTest,
    ::testing::Values(
        CASE("Com123_45", Put(r.com1Frequency, 0x2345), f.comFreqMhz[0].Get(), 123.45),
        CASE("Com118", Put(r.com2Frequency, 0x1800), f.comFreqMhz[1].Get(), 118.0),
        CASE("Com118_1", Put(r.com1Frequency, 0x1810), f.comFreqMhz[0].Get(), 118.1),
        CASE("ComZero", Put(r.com1Frequency, 0), f.comFreqMhz[0].Get(), 100.0),
        CASE("Nav113_45", Put(r.nav1Frequency, 0x1345), f.navFreqMhz[0].Get(), 113.45),
        CASE("NavDigitAboveNine", Put(r.nav2Frequency, 0x2A00), f.navFreqMhz[1].Get(), 130.0),
        CASE("Adf1234_5", (Put(r.adf1Main, 0x0234), Put(r.adf1Extended, 0x0105)),
             f.adfFreqKhz[0].Get(), 1234.5),
        CASE("Adf350", Put(r.adf2Main, 0x0350), f.adfFreqKhz[1].Get(), 350.0),
        CASE("AdfIgnoresTopNibbles", (Put(r.adf1Main, 0xF234), Put(r.adf1Extended, 0xF1F5)),
             f.adfFreqKhz[0].Get(), 1234.5),
        CASE("BearingWest", Put(r.adfBearing1, -16384), f.adfBearingDeg[0].Get(), 270.0),
        CASE("BearingEast", Put(r.adfBearing2, 16384), f.adfBearingDeg[1].Get(), 90.0),
        CASE("BearingLargest", Put(r.adfBearing1, 32767), f.adfBearingDeg[0].Get(),
             179.9945068359375),
        CASE("NeedleFullLeft", Put(r.localizerNeedle1, -128), f.locDeviation[0].Get(), -1.0),
        CASE("NeedleFullRight", Put(r.localizerNeedle2, 127), f.locDeviation[1].Get(), 0.9921875),
        CASE("GlideslopeBothSides", Put(r.glideslopeNeedle, -128), f.gsDeviation[1].Get(), -1.0),
        CASE("CourseFromItsOwnRead", Put(r.navCourse2, 275), f.navCourseDeg[1].Get(), 275.0),
        CASE("AuxSecondRadio", Put(r.navAux2, -7), f.navAuxValue[1].Get(), -7.0)),
    CaseName());

// The selected heading wraps like the bearings, so -16384 gives 270.0. Selected speed must lie
// within 0 to 600 knots. Selected Mach is the word over 65536, so 52428 gives 0.79998779296875,
// and 262145 is just past 4.0 and gives 0.0. Selected altitude is metres times 65536, converted to
// feet, so 3048 m gives 10000.00032 ft. Vertical speed is limited to plus or minus 15000. Flight
// director pitch beyond its range gives 0.0.
INSTANTIATE_TEST_SUITE_P(
    Autopilot, FieldConversionTest,
    ::testing::Values(
        CASE("HeadingWest", Put(r.apHeading, -16384), f.apSelHeadingDeg.Get(), 270.0),
        CASE("SpeedAtLimit", Put(r.apSpeed, 600), f.apSelSpeedKt.Get(), 600.0),
        CASE("SpeedAboveLimit", Put(r.apSpeed, 601), f.apSelSpeedKt.Get(), 0.0),
        CASE("SpeedNegative", Put(r.apSpeed, -1), f.apSelSpeedKt.Get(), 0.0),
        CASE("Mach", Put(r.apMach, 52428), f.apSelMach.Get(), 0.79998779296875),
        CASE("MachAboveLimit", Put(r.apMach, 262145), f.apSelMach.Get(), 0.0),
        CASE("Altitude", Put(r.apAltitude, 3048LL * 65536), f.apSelAltitudeFt.Get(), 10000.00032),
        CASE("AltitudeAboveLimit", Put(r.apAltitude, 20000LL * 65536), f.apSelAltitudeFt.Get(),
             0.0),
        CASE("VerticalSpeedAtLimit", Put(r.apVerticalSpeed, -15000), f.apSelVertSpeedFpm.Get(),
             -15000.0),
        CASE("VerticalSpeedBelowLimit", Put(r.apVerticalSpeed, -15001), f.apSelVertSpeedFpm.Get(),
             0.0),
        CASE("N1", Put(r.apN1, 16384), f.apSelN1Pct.Get(), 100.0),
        CASE("FlightDirectorPitchBeyond", PutF64(r.fdPitch, 360.5), f.fdPitchDeg[1].Get(), 0.0),
        CASE("FlightDirectorBank", PutF64(r.fdBank, -12.5), f.fdBankDeg[0].Get(), -12.5)),
    CaseName());

#undef CASE

// The magnetic heading takes the stored variation off the true heading before either
// is normalised.
TEST(FieldConversionTest, MagneticHeadingFromTheStoredVariation) {
    // Each tuple holds the raw true heading, the variation already stored in the record, and the
    // expected magnetic heading. For example, -1 reads as just under 360 degrees; taking away -0.5
    // gives just over 360, which normalises to 0.4999999161809683. 2^29 units is 45 degrees, and
    // minus 45 that is exactly 0.0.
    const std::vector<std::tuple<std::int32_t, double, double>> cases{
        {0, 10.0, 350.0},
        {1073741824, -20.0, 110.0},
        {536870912, 45.0, 0.0},
        {-1, -0.5, 0.4999999161809683}};
    for (const auto& [heading, variation, expected] : cases) {
        RawValues raw{};
        Put(raw.heading, heading);
        SimDataRecord record{};
        record.magneticVariationDeg.Set(variation);
        // Only the instrument group runs here, on a record whose variation was set by hand. The
        // magnetic headings must therefore come from record.magneticVariationDeg, not from
        // raw.magneticVariation, which is zero.
        ConvertInstrumentFields(raw, record);
        EXPECT_EQ(record.headingMagneticDeg[0].Get(), expected) << heading << " " << variation;
        EXPECT_EQ(record.headingMagneticDeg[1].Get(), expected);
        EXPECT_EQ(record.standbyHeadingMagneticDeg.Get(), expected);
    }
}

// A NaN compares false against every bound, so it is not replaced and reaches the field. Infinity
// fails the upper bound and becomes 0.0. A NaN in one ground-track component gives a NaN track
// even when the other component is infinite.
TEST(FieldConversionTest, NanPassesTheRangeTestsAndInfinityDoesNot) {
    RawValues raw{};
    PutF64(raw.engineEpr[0], std::numeric_limits<double>::quiet_NaN());
    PutF64(raw.fdPitch, std::numeric_limits<double>::quiet_NaN());
    PutF64(raw.engineEpr[1], std::numeric_limits<double>::infinity());
    PutF64(raw.trackComponentA, std::numeric_limits<double>::infinity());
    PutF64(raw.trackComponentB, std::numeric_limits<double>::quiet_NaN());
    const SimDataRecord record = Converted(raw);
    EXPECT_TRUE(std::isnan(record.engineEpr[0].Get()));
    EXPECT_TRUE(std::isnan(record.fdPitchDeg[0].Get()));
    EXPECT_EQ(record.engineEpr[1].Get(), 0.0);
    EXPECT_TRUE(std::isnan(record.groundTrackDeg.Get()));
}

// Expected flag values for one radio status word and glideslope flag byte. The single values apply
// to both sides, and the arrays give side 0 and side 1.
struct StatusCase {
    const char* name;
    std::uint16_t status;
    std::uint8_t glideslopeFlag;
    std::uint8_t glideslopeValid;
    std::uint8_t nav1Valid;
    std::array<std::uint8_t, 2> navValid, adfValid, ilsValid;
};

class RadioStatusTest : public ::testing::TestWithParam<StatusCase> {};

// The record is checked on both sides and through every repeat and copy of each flag, so a copy
// that disagrees with its source fails here.
TEST_P(RadioStatusTest, EachFlagFollowsItsOwnBits) {
    const StatusCase& c = GetParam();
    RawValues raw{};
    Put(raw.radioStatus, c.status);
    Put(raw.nav1GlideslopeFlag, c.glideslopeFlag);
    const SimDataRecord r = Converted(raw);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(r.glideslopeValid[side], c.glideslopeValid);
        EXPECT_EQ(r.glideslopeValidRepeat[side], c.glideslopeValid);
        EXPECT_EQ(r.glideslopeValidCopy[side], c.glideslopeValid);
        EXPECT_EQ(r.nav1Valid[side], c.nav1Valid);
        EXPECT_EQ(r.nav1ValidCopy[side], c.nav1Valid);
        EXPECT_EQ(r.navValid[side], c.navValid[static_cast<std::size_t>(side)]);
        EXPECT_EQ(r.navValidRepeat[side], c.navValid[static_cast<std::size_t>(side)]);
        EXPECT_EQ(r.adfValid[side], c.adfValid[static_cast<std::size_t>(side)]);
        EXPECT_EQ(r.ilsValid[side], c.ilsValid[static_cast<std::size_t>(side)]);
    }
}

// Read from the cases: 0x0002 is NAV1 signal, 0x0040 NAV1 tuned to an ILS, 0x0004 NAV2 signal,
// 0x1000 NAV2 ILS, and 0x0808 both ADFs. The ILS and glideslope flags need the signal bit as well,
// so 0x0040 alone sets nothing even with the glideslope flag set. The glideslope also needs the
// flag byte. 0xE7B1 is every bit of the 16-bit word except those six.
INSTANTIATE_TEST_SUITE_P(
    Bits, RadioStatusTest,
    ::testing::Values(
        StatusCase{"Nav1IlsWithGlideslope", 0x0042, 1, 1, 1, {1, 0}, {0, 0}, {1, 0}},
        StatusCase{"Nav1IlsWithoutGlideslope", 0x0042, 0, 0, 1, {1, 0}, {0, 0}, {1, 0}},
        StatusCase{"IlsButNoSignal", 0x0040, 1, 0, 0, {0, 0}, {0, 0}, {0, 0}},
        StatusCase{"UntestedBitChangesNothing", 0x8042, 1, 1, 1, {1, 0}, {0, 0}, {1, 0}},
        StatusCase{"Nav2Ils", 0x1004, 0, 0, 0, {0, 1}, {0, 0}, {0, 1}},
        StatusCase{"BothAdfs", 0x0808, 0, 0, 0, {0, 0}, {1, 1}, {0, 0}},
        StatusCase{"AllUntestedBits", 0xE7B1, 1, 0, 0, {0, 0}, {0, 0}, {0, 0}}),
    CaseName());

// Each tuple holds the raw byte, then the expected from flag, then the to flag. 2 means from and 1
// means to; 0 and 3 set neither, on both sides.
TEST(FieldConversionTest, ToFromByteSetsOneFlagOrNone) {
    const std::vector<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> cases{
        {2, 1, 0}, {1, 0, 1}, {0, 0, 0}, {3, 0, 0}};
    for (const auto& [toFrom, from, to] : cases) {
        RawValues raw{};
        Put(raw.nav1ToFrom, toFrom);
        const SimDataRecord r = Converted(raw);
        EXPECT_EQ(r.nav1FromFlag[0], from) << int{toFrom};
        EXPECT_EQ(r.nav1FromFlag[1], from);
        EXPECT_EQ(r.nav1ToFlag[0], to);
        EXPECT_EQ(r.nav1ToFlag[1], to);
    }
}

// Any nonzero spoiler word arms the spoilers, -1 included. Only a starter word of exactly 1 counts
// as on; 2, 0 and -1 do not, and the value and the flag byte agree.
TEST(FieldConversionTest, SpoilersArmedAndStarterFlags) {
    for (const auto& [word, armed] :
         std::vector<std::pair<std::int32_t, std::uint8_t>>{{1, 1}, {-1, 1}, {0, 0}}) {
        RawValues raw{};
        Put(raw.spoilersArmed, word);
        EXPECT_EQ(Converted(raw).spoilersArmed, armed) << word;
    }
    RawValues raw{};
    const std::int16_t starters[4] = {1, 2, 0, -1};
    for (std::size_t i = 0; i < 4; ++i) Put(raw.engineStarter[i], starters[i]);
    const SimDataRecord r = Converted(raw);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.engineStarterOn[i].Get(), i == 0 ? 1 : 0);
        EXPECT_EQ(r.engineStarterOnFlag[i], i == 0 ? 1 : 0);
    }
}

// Approach hold alone turns on both the NAV and GS modes on each side and their repeats, but not
// HDG or N1. With the master word zero, the autopilot reads as disengaged.
TEST(FieldConversionTest, AutopilotModesCombineTheirWords) {
    RawValues raw{};
    Put(raw.approachHold, 1);
    SimDataRecord r = Converted(raw);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(r.apNavMode[side], 1);
        EXPECT_EQ(r.apNavModeRepeat[side], 1);
        EXPECT_EQ(r.apGsMode[side], 1);
        EXPECT_EQ(r.apGsModeRepeat[side], 1);
        EXPECT_EQ(r.apHdgMode[side], 0);
        EXPECT_EQ(r.apN1Mode[side], 0);
    }
    EXPECT_EQ(r.apEngaged, 0);
    EXPECT_EQ(r.apDisengaged, 1);

    // raw is reset between the two halves so the approach hold from the first half does not carry
    // over. Any nonzero word turns its flag on: TOGA gives the N1 mode, a master word of -5
    // engages the autopilot, and a middle marker of -1 lights only the middle marker.
    raw = RawValues{};
    Put(raw.toga, 1);
    Put(raw.apMaster, -5);
    Put(raw.flightDirector, 1);
    Put(raw.markerMiddle, -1);
    r = Converted(raw);
    EXPECT_EQ(r.apN1Mode[0], 1);
    EXPECT_EQ(r.apNavMode[0], 0);
    EXPECT_EQ(r.apEngaged, 1);
    EXPECT_EQ(r.apDisengaged, 0);
    EXPECT_EQ(r.fdActive[1], 1);
    EXPECT_EQ(r.fdActiveRepeat[0], 1);
    EXPECT_EQ(r.markerOuter, 0);
    EXPECT_EQ(r.markerMiddle, 1);
}

// Read from the cases: leading spaces, tabs and newlines are skipped, then an optional sign,
// digits and an optional fraction are taken, and the parse stops at the first other byte. An
// exponent is not read, so "1e3" gives 1. Blanks, NULs, a leading letter or "-." alone give 0.0.
TEST(DmeTextTest, TheNumberTheTextBeginsWith) {
    const std::vector<std::pair<std::string, double>> cases{{std::string("12.3\0", 5), 12.3},
                                                            {"123.4", 123.4},
                                                            {"     ", 0.0},
                                                            {std::string("\0\0\0\0\0", 5), 0.0},
                                                            {" 7.5 ", 7.5},
                                                            {"-2.5x", -2.5},
                                                            {"+3.25", 3.25},
                                                            {"12.  ", 12.0},
                                                            {".5nm ", 0.5},
                                                            {"abc12", 0.0},
                                                            {"99999", 99999.0},
                                                            {"-.   ", 0.0},
                                                            {"1e3  ", 1.0},
                                                            {"\t\n8.1", 8.1}};
    for (const auto& [text, expected] : cases) {
        // Every text must be exactly five bytes. The std::string(pointer, length) constructor
        // keeps the embedded NULs that building the string from a plain literal would cut off.
        ASSERT_EQ(text.size(), 5u);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        EXPECT_EQ(DmeDistanceFromText({bytes, 5}), expected) << "'" << text << "'";
    }
}

TEST(DmeTextTest, NeverLooksPastItsFiveBytes) {
    // Digits right behind the field must not join the number.
    const std::uint8_t bytes[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    // A span of five taken from eight digit bytes gives 12345, so the parser stops at the span's
    // end and does not read on to a terminator.
    EXPECT_EQ(DmeDistanceFromText(std::span<const std::uint8_t>(bytes, 5)), 12345.0);
    RawValues raw{};
    // Four characters with zero fill behind them. Both DME slots convert the same way, each into
    // its own side of dmeDistanceNm.
    PutText(raw.dmeDistance1, "12.3", 4);
    PutText(raw.dmeDistance2, "45.6", 4);
    const SimDataRecord r = Converted(raw);
    EXPECT_EQ(r.dmeDistanceNm[0].Get(), 12.3);
    EXPECT_EQ(r.dmeDistanceNm[1].Get(), 45.6);
}

// At most five characters are copied into each identifier: "ABCDEF" becomes "ABCDE", with a NUL in
// chars[5].
TEST(IdentifierTest, AtMostFiveCharactersAndTheBytesBehindTheNulKept) {
    RawValues raw{};
    PutText(raw.navIdent1, "IKJF%", 5);
    PutText(raw.navIdent2, "ABCDEF", 6);
    PutText(raw.adfIdent1, "JFK", 3);
    SimDataRecord r{};
    ResetFieldGroups(r);
    ConvertFieldGroups(raw, 0, r);
    EXPECT_EQ(r.navIdent[0].View(), "IKJF%");
    EXPECT_EQ(r.navIdent[1].View(), "ABCDE");
    EXPECT_EQ(r.navIdent[1].chars[5], '\0');
    EXPECT_EQ(r.adfIdent[0].View(), "JFK");

    // A shorter identifier leaves the rest of the longer one behind its NUL.
    PutText(raw.adfIdent1, "OK", 2);
    // The same record is converted again without a reset, so the bytes left from the earlier
    // identifier are still there.
    ConvertFieldGroups(raw, 0, r);
    EXPECT_EQ(std::memcmp(r.adfIdent[0].chars, "OK\0", 3), 0);
    PutText(raw.navIdent1, "LOCA", 4);
    ConvertFieldGroups(raw, 0, r);
    PutText(raw.navIdent1, "XY", 2);
    ConvertFieldGroups(raw, 0, r);
    // After "LOCA" and then "XY", the record holds X, Y, the NUL, then the 'A' and the NUL left
    // from "LOCA". The copy therefore stops after the first NUL it writes.
    EXPECT_EQ(std::memcmp(r.navIdent[0].chars, "XY\0A\0", 5), 0);
}

// Each side's ILS identifier is that side's NAV identifier while its ILS bit is set, even with no
// signal and ilsValid at 0, and empty otherwise. 0x0040 selects NAV1 and 0x1000 selects NAV2.
TEST(IdentifierTest, IlsIdentifierOnlyWhileTunedToAnIls) {
    RawValues raw{};
    PutText(raw.navIdent1, "IBOS", 4);
    PutText(raw.navIdent2, "ILGA", 4);
    Put(raw.radioStatus, 0x0040);  // NAV1 on an ILS, no signal yet
    SimDataRecord r = Converted(raw);
    EXPECT_EQ(r.ilsIdent[0].View(), "IBOS");
    EXPECT_EQ(r.ilsValid[0], 0);
    EXPECT_EQ(r.ilsIdent[1].View(), "");
    Put(raw.radioStatus, 0x1000);
    r = Converted(raw);
    EXPECT_EQ(r.ilsIdent[0].View(), "");
    EXPECT_EQ(r.ilsIdent[1].View(), "ILGA");
}

// Both sides show the same value in every pair fed from one source, whatever it is.
TEST(FieldConversionTest, PairsFedFromOneSourceAreEqualOnBothSides) {
    // The fixed seed makes any failing round repeat exactly. Random bytes cover NaNs, infinities
    // and out-of-range values in every slot.
    std::mt19937 random(5193);
    for (int round = 0; round < 50; ++round) {
        // Left uninitialised on purpose: the next loop overwrites every byte of it.
        RawValues raw;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&raw);
        for (std::size_t i = 0; i < sizeof raw; ++i) bytes[i] = static_cast<std::uint8_t>(random());
        // The two reads of one address answer alike.
        std::memcpy(raw.navCourse2, raw.navCourse1, sizeof raw.navCourse1);
        std::memcpy(raw.dmeDistance2, raw.dmeDistance1, sizeof raw.dmeDistance1);
        const SimDataRecord record = Converted(raw);
        const auto recordBytes = RecordBytes(record);
        for (const SimDataField& field : SimDataFields()) {
            // Two-element fields within record bytes 1592 to 1823 are fed by one radio per side
            // and are skipped. The three fields named here are the exceptions and stay checked.
            const bool perRadio = field.offset >= 1592 && field.offset < 1824 &&
                                  field.name != "gsDeviation" && field.name != "navCourseDeg" &&
                                  field.name != "dmeDistanceNm";
            // Only two-element fields are compared, and the tail fields are left out. The bytes of
            // element 0 are compared with element 1, so a NaN pair counts as equal where a double
            // comparison would fail.
            if (field.count != 2 || perRadio || field.name.starts_with("tail")) continue;
            EXPECT_EQ(std::memcmp(recordBytes.data() + field.offset,
                                  recordBytes.data() + field.offset + field.elementSize,
                                  field.elementSize),
                      0)
                << field.name;
        }
        // The single standby and side fields must match the values they duplicate, and vertical
        // speed is compared by its bytes so that NaN matches as well.
        EXPECT_EQ(record.standbyHeadingMagneticDeg.Get(), record.headingMagneticDeg[0].Get());
        EXPECT_EQ(
            std::memcmp(record.sideVerticalSpeedFpm[0].bytes, record.verticalSpeedFpm.bytes, 8), 0);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(record.engineStarterOn[i].Get(), record.engineStarterOnFlag[i]);
            // The engine spare values stay at 0.0 whatever the raw input.
            EXPECT_EQ(record.engineSpare[i].Get(), 0.0);
        }
    }
}

// All-zero raw input isolates what the first cycle changes relative to a plain reset.
TEST(FieldConversionTest, FirstCycleChangesOnlyWhatTheResetLeavesToIt) {
    SimDataRecord reset{};
    ResetFieldGroups(reset);
    const SimDataRecord polled = Converted(RawValues{});
    // Flags the first cycle turns on, and the tail values it zeroes.
    for (std::size_t at = 600; at <= 607; ++at) {
        // Record bytes 600 to 607 and 1824 to 1829 are 0 after the reset and 1 after the cycle,
        // even though every raw value is zero.
        EXPECT_EQ(RecordBytes(reset)[at], 0) << at;
        EXPECT_EQ(RecordBytes(polled)[at], 1) << at;
    }
    for (std::size_t at = 1824; at <= 1829; ++at) {
        EXPECT_EQ(RecordBytes(reset)[at], 0);
        EXPECT_EQ(RecordBytes(polled)[at], 1);
    }
    // The reset puts -1 in these two tail values, and the first cycle writes 0 over them.
    EXPECT_EQ(reset.tail2088.Get(), -1);
    EXPECT_EQ(reset.tail2092.Get(), -1);
    EXPECT_EQ(polled.tail2088.Get(), 0);
    EXPECT_EQ(polled.tail2092.Get(), 0);
    // The tail values a cycle does not write stay.
    EXPECT_EQ(polled.tail1984[0].Get(), 8);
    EXPECT_EQ(polled.tail1984[1].Get(), 8);
    EXPECT_EQ(polled.tail2040.Get(), 200);
    EXPECT_EQ(polled.tail2272, 0x55);
    EXPECT_EQ(polled.standbyAltimeterSettingHpa.Get(), 1013.0);
    EXPECT_EQ(polled.standardPressureHpa.Get(), 1013.2);
    EXPECT_EQ(reset.standardPressureHpa.Get(), 1013.0);
}

TEST(FieldConversionTest, NeverWrittenBytesKeepWhatTheyHeld) {
    SimDataRecord record;
    // Filling with 0xAB before the reset means any byte still 0xAB afterwards was written neither
    // by the reset nor by the cycle.
    std::memset(&record, 0xAB, sizeof record);
    ResetFieldGroups(record);
    ConvertFieldGroups(RawValues{}, 0, record);
    const auto bytes = RecordBytes(record);
    // Reserved stretches neither the reset nor a cycle writes.
    for (std::size_t at : {65u,   71u,   218u,  223u,  366u,  367u,  643u,  647u,  903u,  1585u,
                           1591u, 1813u, 1817u, 1819u, 1823u, 1841u, 1847u, 1882u, 1887u, 1981u,
                           1983u, 2039u, 2053u, 2082u, 2124u, 2172u, 2273u, 2279u}) {
        // The offsets listed are sample bytes from reserved stretches, including their first and
        // last bytes where they are listed.
        EXPECT_EQ(bytes[at], 0xAB) << at;
    }
    // Written by the reset only: they keep its zero through the cycle.
    for (std::size_t at : {1812u, 1818u, 1936u, 1939u, 1942u, 1977u, 1980u})
        EXPECT_EQ(bytes[at], 0) << at;
}

}  // namespace
