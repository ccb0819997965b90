/*
 * Runs a simple four-engined aircraft that keeps its own state (position, altitude, heading,
 * speeds, N1, nine fuel tanks) and uses the core's offset space both as its output and as its
 * input. Start must come first: it writes autopilot targets that match the current flight, along
 * with radios, weather and tank capacities, and then publishes. After that, each Step decodes the
 * autopilot offsets that clients may have changed (ReadAutopilot), advances the state by the
 * elapsed time (Fly), and writes every derived value back (Publish).
 */
#include "tools/fsuipc-sim/flight_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wire/little_endian.h"
#include "wire/sim_offsets.h"
#include "wire/units.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// True heading equals magnetic heading plus this value. Start writes true 90 as magnetic 91, and
// Fly turns toward the selected magnetic heading plus this value.
constexpr double kMagneticVariationDeg = -1.0;
constexpr double kStandardRateDegPerSec = 3.0;
// The climb or descent rate used when the selected vertical speed is zero.
constexpr double kDefaultClimbFpm = 1500.0;
// Turns the per-engine flow of 600 + 25 × N1 per hour, which is also published as fuel flow, into
// gallons.
constexpr double kGallonsPerPound = 1.0 / 6.7;
// Tank order is centre, centre 2, centre 3, left main, right main, left aux, right aux, left tip,
// right tip, matching kCapacities and kLevels. Tanks with zero capacity always publish 0%.
constexpr double kTankCapacityGallons[9] = {3000, 0, 0, 1500, 1500, 300, 300, 0, 0};
// The direction the wind blows from, so OverTheGround subtracts its vector to add the wind.
constexpr double kWindFromDeg = 240.0;
constexpr double kWindKt = 25.0;

// A VOR/DME that NAV1 is tuned to, an NDB for ADF1, as degrees.
constexpr double kVorLatitude = 52.55;
// NAV1's station drives the DME, the to/from flag, the needle and the approach test in Publish.
constexpr double kVorLongitude = 4.85;
constexpr double kNdbLatitude = 52.33;
constexpr double kNdbLongitude = 4.75;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}
double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

// fmod keeps the sign of its input, so -30 becomes 330 and 720 becomes 0.
double Wrap360(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// The shortest signed turn from `from` to `to`, -180 to 180.
double TurnBetween(double from, double to) {
    // From 350 to 10 this gives +20; from 10 to 350 it gives -20.
    double turn = Wrap360(to - from);
    return turn > 180.0 ? turn - 360.0 : turn;
}

// The standard atmosphere at `feet`: temperature ratio, pressure ratio.
struct Atmosphere {
    double theta;
    double delta;
};

// Temperature falls linearly up to 36089 ft and is then held constant, while pressure decays
// exponentially above that height. At 10000 ft theta is about 0.9312 and delta about 0.688.
Atmosphere StandardAtmosphere(double feet) {
    const double troposphere = std::min(feet, 36089.0);
    const double theta = 1.0 - 6.8756e-6 * troposphere;
    double delta = std::pow(theta, 5.2559);
    if (feet > 36089.0) delta *= std::exp(-(feet - 36089.0) / 20806.0);
    return {theta, delta};
}

double SpeedOfSoundKt(const Atmosphere& air) {
    // The sea-level speed of sound scaled by the square root of the temperature ratio.
    return 661.47 * std::sqrt(air.theta);
}

double TrueAirspeedKt(double indicatedKt, const Atmosphere& air) {
    // Divides by the square root of the density ratio: 250 kt indicated at 10000 ft gives about
    // 291 kt true.
    return indicatedKt / std::sqrt(air.delta / air.theta);
}

// The velocity over the ground, flying `trueKt` on `headingTrueDeg` in the wind.
struct GroundVelocity {
    double northKt;
    double eastKt;
};

GroundVelocity OverTheGround(double trueKt, double headingTrueDeg) {
    // Flying heading 90 at 291 kt gives about 12.5 kt north and 312.5 kt east, because the wind
    // from 240 pushes toward the north-east.
    return {trueKt * std::cos(Radians(headingTrueDeg)) - kWindKt * std::cos(Radians(kWindFromDeg)),
            trueKt * std::sin(Radians(headingTrueDeg)) - kWindKt * std::sin(Radians(kWindFromDeg))};
}

// Distance (nautical miles) and true bearing (degrees) between two points.
void DistanceAndBearing(double fromLat, double fromLon, double toLat, double toLon, double* nm,
                        double* bearing) {
    // A flat-earth approximation: one degree of latitude is 60 nm, and longitude is scaled by the
    // cosine of the mean latitude. The bearing comes from atan2(east, north), so it is measured
    // clockwise from north.
    const double northNm = (toLat - fromLat) * 60.0;
    const double eastNm = (toLon - fromLon) * 60.0 * std::cos(Radians((fromLat + toLat) / 2.0));
    *nm = std::sqrt(northNm * northNm + eastNm * eastNm);
    *bearing = Wrap360(Degrees(std::atan2(eastNm, northNm)));
}

// Writers in FSUIPC's byte order.
void Put(SimCore& core, std::uint32_t offset, std::int64_t value, std::size_t size) {
    // Fills all 8 bytes from the 64-bit value but pokes only the first `size` of them, which is
    // how the narrower writers share this one path.
    std::uint8_t bytes[8];
    le::Store64(bytes, static_cast<std::uint64_t>(value));
    core.Poke(offset, std::span<const std::uint8_t>(bytes, size));
}
void Put8(SimCore& core, std::uint32_t offset, std::int64_t value) {
    Put(core, offset, value, 1);
}
void Put16(SimCore& core, std::uint32_t offset, std::int64_t value) {
    Put(core, offset, value, 2);
}
void Put32(SimCore& core, std::uint32_t offset, std::int64_t value) {
    Put(core, offset, value, 4);
}
void Put64(SimCore& core, std::uint32_t offset, std::int64_t value) {
    Put(core, offset, value, 8);
}
void PutDouble(SimCore& core, std::uint32_t offset, double value) {
    // Writes the double's bit pattern as an 8-byte integer.
    Put(core, offset, static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value)), 8);
}
void PutFloat(SimCore& core, std::uint32_t offset, float value) {
    Put(core, offset, std::bit_cast<std::uint32_t>(value), 4);
}
void PutText(SimCore& core, std::uint32_t offset, const char* text, std::size_t size) {
    // Zero-filled, so short text is padded with zeros, and text that fills `size` gets no
    // terminator. `size` may not exceed 8.
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, text, std::min(std::strlen(text), size));
    core.Poke(offset, std::span<const std::uint8_t>(bytes, size));
}

std::int64_t Round(double value) {
    // Halves round away from zero.
    return std::llround(value);
}

// Readers of what clients write.
std::int64_t Get(const SimCore& core, std::uint32_t offset, std::size_t size, bool isSigned) {
    // Bytes beyond `size` stay zero, so Load64 sees only the field.
    std::uint8_t bytes[8] = {};
    core.Peek(offset, std::span<std::uint8_t>(bytes, size));
    std::uint64_t value = le::Load64(bytes);
    // Sign extension: for a 2-byte signed field, 0xFFFE becomes -2.
    if (isSigned && size < 8 && (value >> (8 * size - 1)) != 0) value |= ~0ull << (8 * size);
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Starts at 52.30N 4.00E, 10000 ft, true heading 90 and 250 kt indicated, with every tank below
// its capacity.
FlightModel::FlightModel()
    : m_latitudeDeg(52.30),
      m_longitudeDeg(4.00),
      m_altitudeFt(10000.0),
      m_headingTrueDeg(90.0),
      m_indicatedKt(250.0),
      m_verticalSpeedFpm(0.0),
      m_turnRateDegPerSec(0.0),
      m_bankDeg(0.0),
      m_n1Pct(72.0),
      m_fuelGallons{2400, 0, 0, 1400, 1400, 250, 250, 0, 0},
      m_elapsedSeconds(0.0) {}

void FlightModel::Start(SimCore& core) {
    // The autopilot flies what the aircraft flies now; clients change it from here on.
    Put32(core, sim_offset::kApMaster, 1);
    Put32(core, sim_offset::kHeadingHold, 1);
    // Round happens before the integer scaling: 91 × 65536 / 360 truncates to 16566, which
    // ReadAutopilot reads back as about 90.9998°.
    Put16(core, sim_offset::kApHeading,
          Round(m_headingTrueDeg - kMagneticVariationDeg) * 65536 / 360);
    Put32(core, sim_offset::kAltitudeHold, 1);
    // Metres in 16.16 fixed point; ReadAutopilot reverses the conversion.
    Put32(core, sim_offset::kApAltitude, Round(m_altitudeFt / units::kFeetPerMetre * 65536.0));
    Put16(core, sim_offset::kApVerticalSpeed, 0);
    Put32(core, sim_offset::kAirspeedHold, 1);
    Put16(core, sim_offset::kApSpeed, Round(m_indicatedKt));
    // 0.78 × 65536 gives 51118. kMachHold is not written here, so Mach hold depends on whatever
    // that offset already holds.
    Put32(core, sim_offset::kApMach, Round(0.78 * 65536.0));
    Put32(core, sim_offset::kAutothrottleArm, 1);
    Put16(core, sim_offset::kFlightDirector, 1);
    Put16(core, sim_offset::kApN1, Round(0.85 * 16384.0));
    // Radios: COM1 118.70, COM2 121.50, NAV1 113.95 (a VOR/DME), NAV2 110.30, ADF1 352.0.
    Put16(core, sim_offset::kCom1Frequency, 0x1870);
    Put16(core, sim_offset::kCom2Frequency, 0x2150);
    Put16(core, sim_offset::kNav1Frequency, 0x1395);
    Put16(core, sim_offset::kNav2Frequency, 0x1030);
    Put16(core, sim_offset::kAdf1Main, 0x0352);
    Put16(core, sim_offset::kAdf1Extended, 0x0000);
    Put16(core, sim_offset::kAdf2Main, 0x0400);
    Put16(core, sim_offset::kAdf2Extended, 0x0000);
    Put16(core, sim_offset::kNavCourse, 270);
    PutText(core, sim_offset::kNavIdent1, "SPY", 6);
    PutText(core, sim_offset::kNavIdent2, "IAMS", 6);
    PutText(core, sim_offset::kAdfIdent1, "SPL", 6);
    PutText(core, sim_offset::kAdfIdent2, "", 6);
    PutDouble(core, sim_offset::kSeaLevelPressure, 1013.25);
    // 1013.25 × 16 gives 16212.
    Put16(core, sim_offset::kAltimeterSetting, Round(1013.25 * 16.0));
    PutDouble(core, sim_offset::kWindDirection, kWindFromDeg);
    PutDouble(core, sim_offset::kWindSpeed, kWindKt / units::kKnotsPerMetrePerSecond);
    // -1° becomes -182; Put16 writes the low two bytes of its two's complement.
    Put16(core, sim_offset::kMagneticVariation, Round(kMagneticVariationDeg * 65536.0 / 360.0));
    for (int tank = 0; tank < 9; ++tank) {
        static constexpr std::uint32_t kCapacities[9] = {
            sim_offset::kFuelCapacityCentre,    sim_offset::kFuelCapacityCentre2,
            sim_offset::kFuelCapacityCentre3,   sim_offset::kFuelCapacityLeftMain,
            sim_offset::kFuelCapacityRightMain, sim_offset::kFuelCapacityLeftAux,
            sim_offset::kFuelCapacityRightAux,  sim_offset::kFuelCapacityLeftTip,
            sim_offset::kFuelCapacityRightTip};
        Put32(core, kCapacities[tank], Round(kTankCapacityGallons[tank]));
    }
    // Publishing fills every output offset before the first Step.
    Publish(core);
}

// Decodes each scaled field with the reverse of Start's scaling. Heading is unsigned (0 to under
// 360°); altitude, vertical speed and Mach are signed.
FlightModel::Autopilot FlightModel::ReadAutopilot(const SimCore& core) {
    Autopilot ap{};
    ap.master = Get(core, sim_offset::kApMaster, 4, false) != 0;
    ap.headingHold = Get(core, sim_offset::kHeadingHold, 4, false) != 0;
    ap.altitudeHold = Get(core, sim_offset::kAltitudeHold, 4, false) != 0;
    ap.speedHold = Get(core, sim_offset::kAirspeedHold, 4, false) != 0;
    ap.machHold = Get(core, sim_offset::kMachHold, 4, false) != 0;
    ap.headingDeg =
        static_cast<double>(Get(core, sim_offset::kApHeading, 2, false)) * 360.0 / 65536.0;
    ap.altitudeFt = static_cast<double>(Get(core, sim_offset::kApAltitude, 4, true)) / 65536.0 *
                    units::kFeetPerMetre;
    ap.verticalSpeedFpm = static_cast<double>(Get(core, sim_offset::kApVerticalSpeed, 2, true));
    ap.speedKt = static_cast<double>(Get(core, sim_offset::kApSpeed, 2, false));
    ap.mach = static_cast<double>(Get(core, sim_offset::kApMach, 4, true)) / 65536.0;
    return ap;
}

void FlightModel::Step(SimCore& core, double seconds) {
    // A stall longer than a second advances the model by only one second, and negative elapsed
    // time counts as none.
    seconds = std::clamp(seconds, 0.0, 1.0);
    Fly(ReadAutopilot(core), seconds);
    Publish(core);
}

void FlightModel::Fly(const Autopilot& ap, double seconds) {
    m_elapsedSeconds += seconds;
    const Atmosphere air = StandardAtmosphere(m_altitudeFt);

    // Heading: toward the selected (magnetic) heading at standard rate.
    m_turnRateDegPerSec = 0.0;
    if (ap.master && ap.headingHold) {
        // The turn needed divided by the step, capped at standard rate. A 10° error over 1 s turns
        // at 3°/s, while a 0.2° error over 0.1 s turns at 2°/s, so the last step closes the error
        // without overshoot.
        const double turn = TurnBetween(m_headingTrueDeg, ap.headingDeg + kMagneticVariationDeg);
        m_turnRateDegPerSec =
            std::clamp(turn / seconds, -kStandardRateDegPerSec, kStandardRateDegPerSec);
    }
    m_headingTrueDeg = Wrap360(m_headingTrueDeg + m_turnRateDegPerSec * seconds);

    // Altitude: toward the selected altitude at the selected rate, easing in at capture.
    double targetFpm = 0.0;
    if (ap.master && ap.altitudeHold) {
        // Ten fpm per foot of error, capped at the rate: with 1500 fpm, the climb eases linearly
        // over the last 150 ft.
        const double gap = ap.altitudeFt - m_altitudeFt;
        const double rate =
            ap.verticalSpeedFpm != 0.0 ? std::fabs(ap.verticalSpeedFpm) : kDefaultClimbFpm;
        targetFpm = std::clamp(gap * 10.0, -rate, rate);  // eases in over the last few seconds
    }
    // Vertical speed changes by at most 500 fpm per second, and altitude never drops below zero.
    m_verticalSpeedFpm +=
        std::clamp(targetFpm - m_verticalSpeedFpm, -500.0 * seconds, 500.0 * seconds);
    m_altitudeFt = std::max(0.0, m_altitudeFt + m_verticalSpeedFpm / 60.0 * seconds);

    // Speed: toward the selected airspeed, or the selected Mach as an airspeed.
    double targetKt = m_indicatedKt;
    // Mach hold takes precedence over speed hold, and neither depends on the master switch.
    if (ap.machHold && ap.mach > 0.0) {
        // Mach times the speed of sound gives true airspeed, and multiplying by the root density
        // ratio gives indicated. Mach 0.78 at 10000 ft gives about 428 kt.
        targetKt = ap.mach * SpeedOfSoundKt(air) * std::sqrt(air.delta / air.theta);
    } else if (ap.speedHold && ap.speedKt > 0.0) {
        targetKt = ap.speedKt;
    }
    // Airspeed changes by at most 2 kt per second.
    const double acceleration = std::clamp(targetKt - m_indicatedKt, -2.0 * seconds, 2.0 * seconds);
    m_indicatedKt += acceleration;

    // Thrust follows what the speed and the climb ask, with a little life in it.
    const double wantedN1 = 68.0 + (m_indicatedKt - 200.0) * 0.08 + m_verticalSpeedFpm / 150.0 +
                            acceleration / seconds * 3.0;
    // N1 is kept between 25 and 98 and moves by at most 5% per second.
    m_n1Pct +=
        std::clamp(std::clamp(wantedN1, 25.0, 98.0) - m_n1Pct, -5.0 * seconds, 5.0 * seconds);

    // Bank and the path over the ground.
    const double trueKt = TrueAirspeedKt(m_indicatedKt, air);
    // Coordinated-turn bank: tan(bank) = turn rate (rad/s) × true speed (m/s) / g. Without a turn
    // this gives zero bank.
    m_bankDeg = Degrees(std::atan(Radians(m_turnRateDegPerSec) * trueKt /
                                  units::kKnotsPerMetrePerSecond / 9.80665));
    const GroundVelocity ground = OverTheGround(trueKt, m_headingTrueDeg);
    const double hours = seconds / 3600.0;
    // Knots × hours gives nautical miles, and 60 nm make one degree. Longitude uses the cosine of
    // the already updated latitude.
    m_latitudeDeg += ground.northKt * hours / 60.0;
    m_longitudeDeg += ground.eastKt * hours / (60.0 * std::cos(Radians(m_latitudeDeg)));

    // Fuel: four engines' flow from the tanks that have fuel, centre tank first.
    double gallons = 4.0 * (600.0 + m_n1Pct * 25.0) * kGallonsPerPound * hours;
    for (double& tank : m_fuelGallons) {
        const double taken = std::min(tank, gallons);
        tank -= taken;
        gallons -= taken;
    }
}

// Uses only the model's state and rewrites every output offset on each call.
void FlightModel::Publish(SimCore& core) const {
    const Atmosphere air = StandardAtmosphere(m_altitudeFt);
    const double trueKt = TrueAirspeedKt(m_indicatedKt, air);
    const double mach = trueKt / SpeedOfSoundKt(air);
    const double temperatureC = air.theta * 288.15 - 273.15;
    const double metres = m_altitudeFt / units::kFeetPerMetre;

    // Position and attitude.
    Put64(core, sim_offset::kLatitude, Round(m_latitudeDeg / 90.0 * 10001750.0 * 4294967296.0));
    const double longitudeTurns = m_longitudeDeg / 360.0;
    // Longitude as a signed fraction of a turn times 2^64; 4.00° becomes 4/360 × 2^64.
    Put64(core, sim_offset::kLongitude, static_cast<std::int64_t>(std::ldexp(longitudeTurns, 64)));
    // Whole metres go to one field, and the remainder times 2^32 goes to the fraction field.
    const double wholeMetres = std::floor(metres);
    Put32(core, sim_offset::kAltitudeFraction,
          static_cast<std::int64_t>((metres - wholeMetres) * 4294967296.0));
    Put32(core, sim_offset::kAltitudeMetres, static_cast<std::int64_t>(wholeMetres));
    // A fraction of a turn times 2^32, so 90° gives 2^30.
    Put32(core, sim_offset::kHeading,
          Round(m_headingTrueDeg / 360.0 * 4294967296.0));  // low 32 bits
    // A 2.5° nose-up baseline plus 1.5° per 1000 fpm. Pitch and bank are written negated.
    const double pitchDeg = 2.5 + m_verticalSpeedFpm / 1000.0 * 1.5;
    Put32(core, sim_offset::kPitch, Round(-pitchDeg / 360.0 * 4294967296.0));
    Put32(core, sim_offset::kBank, Round(-m_bankDeg / 360.0 * 4294967296.0));

    // Speeds; the track from the ground velocity's east and north parts.
    const GroundVelocity ground = OverTheGround(trueKt, m_headingTrueDeg);
    PutDouble(core, sim_offset::kTrackComponentA, ground.eastKt / units::kKnotsPerMetrePerSecond);
    PutDouble(core, sim_offset::kTrackComponentB, ground.northKt / units::kKnotsPerMetrePerSecond);
    const double groundKt =
        std::sqrt(ground.northKt * ground.northKt + ground.eastKt * ground.eastKt);
    Put32(core, sim_offset::kGroundSpeed,
          Round(groundKt / units::kKnotsPerMetrePerSecond * 65536.0));
    // Speeds in knots times 128, so 250 kt gives 32000.
    Put32(core, sim_offset::kTrueAirspeed, Round(trueKt * 128.0));
    Put32(core, sim_offset::kIndicatedAirspeed, Round(m_indicatedKt * 128.0));
    Put32(core, sim_offset::kBarberPoleSpeed, Round(340.0 * 128.0));
    Put32(core, sim_offset::kMach, Round(mach * 20480.0));
    Put32(core, sim_offset::kVerticalSpeed,
          Round(m_verticalSpeedFpm / 60.0 / units::kFeetPerMetre * 256.0));

    // Air data and instruments.
    Put16(core, sim_offset::kOutsideTemperature, Round(temperatureC * 256.0));
    PutDouble(core, sim_offset::kPressureAltitude, metres);
    Put32(core, sim_offset::kIndicatedAltitude, Round(m_altitudeFt));
    // Standard rate (3°/s) is written as 512.
    Put16(core, sim_offset::kTurnRate, Round(m_turnRateDegPerSec / 3.0 * 512.0));
    Put8(core, sim_offset::kTurnBall, 0);
    Put32(core, sim_offset::kRadioAltitude, Round(std::min(metres, 762.0) * 65536.0));
    // Level flight gives 625, and a 30° bank gives about 722.
    Put16(core, sim_offset::kLoadFactor, Round(625.0 / std::cos(Radians(m_bankDeg))));

    // Engines: the same for all four, with a slight spread.
    for (int engine = 0; engine < 4; ++engine) {
        // Each engine gets 0.2% more N1 than the one before it, and every other engine value is
        // derived from that N1.
        const double n1 = m_n1Pct + 0.2 * engine;
        const double egtC = 380.0 + n1 * 4.2;
        const auto e = static_cast<std::size_t>(engine);
        // 72% gives 11796.
        Put16(core, sim_offset::kEngineN1[e], Round(n1 / 100.0 * 16384.0));
        Put16(core, sim_offset::kEngineN2[e], Round((n1 * 0.85 + 18.0) / 100.0 * 16384.0));
        Put16(core, sim_offset::kEngineStarter[e], 0);
        PutDouble(core, sim_offset::kEngineFuelFlow[e], 600.0 + n1 * 25.0);
        Put16(core, sim_offset::kEngineOilTemperature[e],
              Round((70.0 + n1 * 0.3) / 140.0 * 16384.0));
        Put16(core, sim_offset::kEngineOilPressure[e], Round((40.0 + n1 * 0.2) / 220.0 * 65536.0));
        Put32(core, sim_offset::kEngineOilQuantity[e], Round(0.92 * 16384.0));
        Put32(core, sim_offset::kEngineVibration[e], Round(0.4 / 5.0 * 16384.0));
        Put32(core, sim_offset::kEngineHydPressure[e], Round(3000.0 * 4.0));
        Put32(core, sim_offset::kEngineHydQuantity[e], Round(0.98 * 16384.0));
        PutFloat(core, sim_offset::kEnginePropRpmScaler[e], 0.0f);
        PutDouble(core, sim_offset::kEngineEpr[e], 1.0 + n1 / 100.0 * 0.55);
        // Converts Celsius to Rankine: (C + 273.15) × 1.8.
        PutDouble(core, sim_offset::kEngineEgtRankine[e], (egtC + 273.15) * 1.8);
    }

    // Fuel, gear (up), flaps (up), trims.
    static constexpr std::uint32_t kLevels[9] = {
        sim_offset::kFuelLevelCentre,    sim_offset::kFuelLevelCentre2,
        sim_offset::kFuelLevelCentre3,   sim_offset::kFuelLevelLeftMain,
        sim_offset::kFuelLevelRightMain, sim_offset::kFuelLevelLeftAux,
        sim_offset::kFuelLevelRightAux,  sim_offset::kFuelLevelLeftTip,
        sim_offset::kFuelLevelRightTip};
    for (int tank = 0; tank < 9; ++tank) {
        const double capacity = kTankCapacityGallons[tank];
        // The initial centre tank at 2400 of 3000 gallons is 80%, written as 80 × 128 × 65536.
        const double percent = capacity > 0.0 ? m_fuelGallons[tank] / capacity * 100.0 : 0.0;
        Put32(core, kLevels[tank], Round(percent * 128.0 * 65536.0));
    }
    Put32(core, sim_offset::kGearNose, 0);
    Put32(core, sim_offset::kGearLeft, 0);
    Put32(core, sim_offset::kGearRight, 0);
    PutDouble(core, sim_offset::kElevatorTrim, Radians(0.4 + m_verticalSpeedFpm / 5000.0));
    PutDouble(core, sim_offset::kAileronTrim, 0.0);
    PutDouble(core, sim_offset::kRudderTrim, 0.0);
    PutDouble(core, sim_offset::kPressure2D08, 2116.2);  // pounds per square foot
    PutDouble(core, sim_offset::kPressure2B08, 1500.0);
    PutDouble(core, sim_offset::kPressure2C08, 1200.0);

    // Navaids: DME and bearing to the VOR, relative bearing to the NDB, and an approach
    // (ILS flags, markers) when low and close.
    double vorNm = 0;
    double vorBearing = 0;
    DistanceAndBearing(m_latitudeDeg, m_longitudeDeg, kVorLatitude, kVorLongitude, &vorNm,
                       &vorBearing);
    double ndbNm = 0;
    double ndbBearing = 0;
    DistanceAndBearing(m_latitudeDeg, m_longitudeDeg, kNdbLatitude, kNdbLongitude, &ndbNm,
                       &ndbBearing);
    char dme[16];
    // Capped at 999.9, so the text is at most five characters and fills the 5-byte field exactly.
    std::snprintf(dme, sizeof dme, "%.1f", std::min(vorNm, 999.9));
    PutText(core, sim_offset::kDmeDistance, dme, 5);
    // The approach bit, the glideslope flag and the markers all depend on this test.
    const bool approach = vorNm < 15.0 && m_altitudeFt < 4000.0;
    std::uint16_t status = 0x0002 | 0x0004 | 0x0008;  // NAV1, NAV2, ADF1 receiving
    if (approach) status |= 0x0040;
    Put16(core, sim_offset::kRadioStatus, status);
    Put8(core, sim_offset::kNav1GlideslopeFlag, approach ? 1 : 0);
    // Shows 1 when the bearing to the station is within 90° of course 270, and 2 otherwise.
    Put8(core, sim_offset::kNav1ToFrom, std::fabs(TurnBetween(vorBearing, 270.0)) < 90.0 ? 1 : 2);
    // Full deflection at 10° off course. A bearing of 265 gives 0.5, which is written as 64.
    const double courseError = std::clamp(TurnBetween(vorBearing, 270.0) / 10.0, -1.0, 1.0);
    Put8(core, sim_offset::kLocalizerNeedle1, Round(courseError * 127.0));
    Put8(core, sim_offset::kGlideslopeNeedle, 0);
    // The bearing to the NDB relative to the true heading, wrapped to 0–360 and scaled by 65536 /
    // 360.
    Put16(core, sim_offset::kAdfBearing1,
          Round(Wrap360(ndbBearing - m_headingTrueDeg) * 65536.0 / 360.0));
    // Each marker lights only within its band of distance from the VOR.
    Put16(core, sim_offset::kMarkerOuter, approach && vorNm < 6.0 && vorNm > 3.5 ? 1 : 0);
    Put16(core, sim_offset::kMarkerMiddle, approach && vorNm < 1.2 && vorNm > 0.5 ? 1 : 0);
    Put16(core, sim_offset::kMarkerInner, approach && vorNm < 0.3 ? 1 : 0);
}
