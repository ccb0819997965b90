// The poll's read batch and the raw-value area it reads into. Every FSUIPC read of a
// cycle is one line of the list below: a slot of the area, the offset, and the size
// requested. A source that several fields use is read once; the two sources that the
// radio fields name twice are read twice. The conversions take their inputs from these
// slots alone, through the typed readers at the end of this file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "wire/little_endian.h"
#include "wire/sim_offsets.h"

class CFSUIPC;

// R(slot, FSUIPC offset, bytes) for one read; E(slot, bytes, the four engines' offsets)
// for the four reads of an engine value, into slot[engine].
#define FSV_POLL_READS(R, E)                                        \
    /* header: the simulator code (the low half of the word) */     \
    R(simulatorCode, sim_offset::kSimVersion, 2)                    \
    /* position, air data and attitude */                           \
    R(seaLevelPressure, sim_offset::kSeaLevelPressure, 8)           \
    R(windDirection, sim_offset::kWindDirection, 8)                 \
    R(windSpeed, sim_offset::kWindSpeed, 8)                         \
    R(latitude, sim_offset::kLatitude, 8)                           \
    R(longitude, sim_offset::kLongitude, 8)                         \
    R(pressureAltitude, sim_offset::kPressureAltitude, 8)           \
    R(trackComponentA, sim_offset::kTrackComponentA, 8)             \
    R(trackComponentB, sim_offset::kTrackComponentB, 8)             \
    R(altitudeFraction, sim_offset::kAltitudeFraction, 4)           \
    R(altitudeMetres, sim_offset::kAltitudeMetres, 4)               \
    R(heading, sim_offset::kHeading, 4)                             \
    R(trueAirspeed, sim_offset::kTrueAirspeed, 4)                   \
    R(mach, sim_offset::kMach, 4)                                   \
    R(groundSpeed, sim_offset::kGroundSpeed, 4)                     \
    R(verticalSpeed, sim_offset::kVerticalSpeed, 4)                 \
    R(pitch, sim_offset::kPitch, 4)                                 \
    R(bank, sim_offset::kBank, 4)                                   \
    R(outsideTemperature, sim_offset::kOutsideTemperature, 2)       \
    R(magneticVariation, sim_offset::kMagneticVariation, 2)         \
    /* side-by-side flight instruments */                           \
    R(indicatedAltitude, sim_offset::kIndicatedAltitude, 4)         \
    R(indicatedAirspeed, sim_offset::kIndicatedAirspeed, 4)         \
    R(barberPoleSpeed, sim_offset::kBarberPoleSpeed, 4)             \
    R(radioAltitude, sim_offset::kRadioAltitude, 4)                 \
    R(altimeterSetting, sim_offset::kAltimeterSetting, 2)           \
    R(turnRate, sim_offset::kTurnRate, 2)                           \
    R(loadFactor, sim_offset::kLoadFactor, 2)                       \
    R(turnBall, sim_offset::kTurnBall, 1)                           \
    /* controls, navigation indication and fuel */                  \
    R(elevatorTrim, sim_offset::kElevatorTrim, 8)                   \
    R(aileronTrim, sim_offset::kAileronTrim, 8)                     \
    R(rudderTrim, sim_offset::kRudderTrim, 8)                       \
    R(pressure2D08, sim_offset::kPressure2D08, 8)                   \
    R(pressure2B08, sim_offset::kPressure2B08, 8)                   \
    R(pressure2C08, sim_offset::kPressure2C08, 8)                   \
    R(gearNose, sim_offset::kGearNose, 4)                           \
    R(gearLeft, sim_offset::kGearLeft, 4)                           \
    R(gearRight, sim_offset::kGearRight, 4)                         \
    R(flapLever, sim_offset::kFlapLever, 4)                         \
    R(spoilerLever, sim_offset::kSpoilerLever, 4)                   \
    R(spoilersArmed, sim_offset::kSpoilersArmed, 4)                 \
    R(fuelLevelCentre, sim_offset::kFuelLevelCentre, 4)             \
    R(fuelLevelCentre2, sim_offset::kFuelLevelCentre2, 4)           \
    R(fuelLevelCentre3, sim_offset::kFuelLevelCentre3, 4)           \
    R(fuelLevelLeftMain, sim_offset::kFuelLevelLeftMain, 4)         \
    R(fuelLevelRightMain, sim_offset::kFuelLevelRightMain, 4)       \
    R(fuelLevelLeftAux, sim_offset::kFuelLevelLeftAux, 4)           \
    R(fuelLevelRightAux, sim_offset::kFuelLevelRightAux, 4)         \
    R(fuelLevelLeftTip, sim_offset::kFuelLevelLeftTip, 4)           \
    R(fuelLevelRightTip, sim_offset::kFuelLevelRightTip, 4)         \
    R(fuelCapacityCentre, sim_offset::kFuelCapacityCentre, 4)       \
    R(fuelCapacityCentre2, sim_offset::kFuelCapacityCentre2, 4)     \
    R(fuelCapacityCentre3, sim_offset::kFuelCapacityCentre3, 4)     \
    R(fuelCapacityLeftMain, sim_offset::kFuelCapacityLeftMain, 4)   \
    R(fuelCapacityRightMain, sim_offset::kFuelCapacityRightMain, 4) \
    R(fuelCapacityLeftAux, sim_offset::kFuelCapacityLeftAux, 4)     \
    R(fuelCapacityRightAux, sim_offset::kFuelCapacityRightAux, 4)   \
    R(fuelCapacityLeftTip, sim_offset::kFuelCapacityLeftTip, 4)     \
    R(fuelCapacityRightTip, sim_offset::kFuelCapacityRightTip, 4)   \
    R(flapLeft, sim_offset::kFlapLeft, 2)                           \
    R(flapRight, sim_offset::kFlapRight, 2)                         \
    R(radioStatus, sim_offset::kRadioStatus, 2)                     \
    R(nav1GlideslopeFlag, sim_offset::kNav1GlideslopeFlag, 1)       \
    R(nav1ToFrom, sim_offset::kNav1ToFrom, 1)                       \
    /* engine instruments */                                        \
    E(engineN1, 2, sim_offset::kEngineN1)                           \
    E(engineN2, 2, sim_offset::kEngineN2)                           \
    E(engineEpr, 8, sim_offset::kEngineEpr)                         \
    E(engineEgtRankine, 8, sim_offset::kEngineEgtRankine)           \
    E(engineVibration, 4, sim_offset::kEngineVibration)             \
    E(engineHydPressure, 4, sim_offset::kEngineHydPressure)         \
    E(engineHydQuantity, 4, sim_offset::kEngineHydQuantity)         \
    E(engineValue0920, 4, sim_offset::kEngineValue0920)             \
    E(enginePropRpmScaler, 4, sim_offset::kEnginePropRpmScaler)     \
    E(engineValue08F0, 4, sim_offset::kEngineValue08F0)             \
    E(engineFuelFlow, 8, sim_offset::kEngineFuelFlow)               \
    E(engineValue08F8, 4, sim_offset::kEngineValue08F8)             \
    E(engineOilTemperature, 2, sim_offset::kEngineOilTemperature)   \
    E(engineOilPressure, 2, sim_offset::kEngineOilPressure)         \
    E(engineValue0900, 4, sim_offset::kEngineValue0900)             \
    E(engineOilQuantity, 4, sim_offset::kEngineOilQuantity)         \
    E(engineValue37F0, 8, sim_offset::kEngineValue37F0)             \
    E(engineStarter, 2, sim_offset::kEngineStarter)                 \
    /* radios and navaids (the radio status word is read above) */  \
    R(glideslopeNeedle, sim_offset::kGlideslopeNeedle, 1)           \
    R(localizerNeedle1, sim_offset::kLocalizerNeedle1, 1)           \
    R(localizerNeedle2, sim_offset::kLocalizerNeedle2, 1)           \
    R(com1Frequency, sim_offset::kCom1Frequency, 2)                 \
    R(com2Frequency, sim_offset::kCom2Frequency, 2)                 \
    R(adf1Main, sim_offset::kAdf1Main, 2)                           \
    R(adf1Extended, sim_offset::kAdf1Extended, 2)                   \
    R(adf2Main, sim_offset::kAdf2Main, 2)                           \
    R(adf2Extended, sim_offset::kAdf2Extended, 2)                   \
    R(nav1Frequency, sim_offset::kNav1Frequency, 2)                 \
    R(nav2Frequency, sim_offset::kNav2Frequency, 2)                 \
    R(navCourse1, sim_offset::kNavCourse, 2)                        \
    R(navCourse2, sim_offset::kNavCourse, 2)                        \
    R(dmeDistance1, sim_offset::kDmeDistance, 5)                    \
    R(dmeDistance2, sim_offset::kDmeDistance, 5)                    \
    R(navAux1, sim_offset::kNavAux1, 2)                             \
    R(navAux2, sim_offset::kNavAux2, 2)                             \
    R(adfBearing1, sim_offset::kAdfBearing1, 2)                     \
    R(adfBearing2, sim_offset::kAdfBearing2, 2)                     \
    R(navIdent1, sim_offset::kNavIdent1, 6)                         \
    R(navIdent2, sim_offset::kNavIdent2, 6)                         \
    R(adfIdent1, sim_offset::kAdfIdent1, 6)                         \
    R(adfIdent2, sim_offset::kAdfIdent2, 6)                         \
    /* flight director and autopilot */                             \
    R(markerOuter, sim_offset::kMarkerOuter, 2)                     \
    R(markerMiddle, sim_offset::kMarkerMiddle, 2)                   \
    R(markerInner, sim_offset::kMarkerInner, 2)                     \
    R(flightDirector, sim_offset::kFlightDirector, 2)               \
    R(apHeading, sim_offset::kApHeading, 2)                         \
    R(apSpeed, sim_offset::kApSpeed, 2)                             \
    R(apVerticalSpeed, sim_offset::kApVerticalSpeed, 2)             \
    R(apN1, sim_offset::kApN1, 2)                                   \
    R(fdPitch, sim_offset::kFdPitch, 8)                             \
    R(fdBank, sim_offset::kFdBank, 8)                               \
    R(apMach, sim_offset::kApMach, 4)                               \
    R(apAltitude, sim_offset::kApAltitude, 4)                       \
    R(apMaster, sim_offset::kApMaster, 4)                           \
    R(autothrottleArm, sim_offset::kAutothrottleArm, 4)             \
    R(headingHold, sim_offset::kHeadingHold, 4)                     \
    R(altitudeHold, sim_offset::kAltitudeHold, 4)                   \
    R(verticalSpeedHold, sim_offset::kVerticalSpeedHold, 4)         \
    R(airspeedHold, sim_offset::kAirspeedHold, 4)                   \
    R(machHold, sim_offset::kMachHold, 4)                           \
    R(rpmHold, sim_offset::kRpmHold, 4)                             \
    R(toga, sim_offset::kToga, 4)                                   \
    R(nav1Hold, sim_offset::kNav1Hold, 4)                           \
    R(approachHold, sim_offset::kApproachHold, 4)                   \
    R(glideslopeHold, sim_offset::kGlideslopeHold, 4)

struct RawValues {
#define FSV_RAW_SLOT(slot, offset, size) std::uint8_t slot[size];
#define FSV_RAW_ENGINE_SLOT(slot, size, offsets) std::uint8_t slot[4][size];
    FSV_POLL_READS(FSV_RAW_SLOT, FSV_RAW_ENGINE_SLOT)
#undef FSV_RAW_SLOT
#undef FSV_RAW_ENGINE_SLOT
};

struct PollReadBatch {
    std::size_t reads;
    std::size_t bytes;
};

// How many reads the batch has and how many bytes they request.
constexpr PollReadBatch kPollReadBatch = {
#define FSV_COUNT_READ(slot, offset, size) 1 +
#define FSV_COUNT_ENGINE_READS(slot, size, offsets) 4 +
    FSV_POLL_READS(FSV_COUNT_READ, FSV_COUNT_ENGINE_READS) 0,
#undef FSV_COUNT_READ
#undef FSV_COUNT_ENGINE_READS
#define FSV_COUNT_BYTES(slot, offset, size) size +
#define FSV_COUNT_ENGINE_BYTES(slot, size, offsets) 4 * size +
    FSV_POLL_READS(FSV_COUNT_BYTES, FSV_COUNT_ENGINE_BYTES) 0
#undef FSV_COUNT_BYTES
#undef FSV_COUNT_ENGINE_BYTES
};

// The slots lie back to back in the order of the list, which is the order of the reads.
static_assert(sizeof(RawValues) == kPollReadBatch.bytes);

// Queues every read of the batch on `session`, each into its slot of `raw`.
void QueuePollReads(CFSUIPC& session, RawValues& raw);

struct PollRead {
    std::uint32_t offset;
    std::uint32_t size;
};

// Every read of the batch in the order of the list: the order QueuePollReads queues them in
// and the order of their slots in RawValues.
std::span<const PollRead> PollReads();

// Typed readers: a slot's bytes as the type its read is taken as. The slot's size is
// part of the signature, so a reader cannot be used on a read of another size.
inline std::int8_t RawI8(const std::uint8_t (&b)[1]) {
    return static_cast<std::int8_t>(b[0]);
}
inline std::uint8_t RawU8(const std::uint8_t (&b)[1]) {
    return b[0];
}
inline std::int16_t RawI16(const std::uint8_t (&b)[2]) {
    return static_cast<std::int16_t>(le::Load16(b));
}
inline std::uint16_t RawU16(const std::uint8_t (&b)[2]) {
    return le::Load16(b);
}
inline std::int32_t RawI32(const std::uint8_t (&b)[4]) {
    return static_cast<std::int32_t>(le::Load32(b));
}
inline std::uint32_t RawU32(const std::uint8_t (&b)[4]) {
    return le::Load32(b);
}
inline float RawF32(const std::uint8_t (&b)[4]) {
    return std::bit_cast<float>(le::Load32(b));
}
inline std::int64_t RawI64(const std::uint8_t (&b)[8]) {
    return static_cast<std::int64_t>(le::Load64(b));
}
inline double RawF64(const std::uint8_t (&b)[8]) {
    return std::bit_cast<double>(le::Load64(b));
}
