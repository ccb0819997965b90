// The poll's read batch and the raw-value area it reads into. Every FSUIPC read of a
// cycle is one line of the list below: a slot of the area, the offset, and the size
// requested. A source that several fields use is read once; the two sources that the
// radio fields name twice are read twice. The conversions take their inputs from these
// slots alone, through the typed readers at the end of this file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/little_endian.h"

class CFSUIPC;

// R(slot, FSUIPC offset, bytes) for one read; E(slot, bytes, engine 1, 2, 3, 4) for the
// four reads of an engine value, into slot[engine].
#define FSV_POLL_READS(R, E)                                                 \
    /* header: the simulator code (the low half of 0x3308) */                \
    R(simulatorCode, 0x3308, 2)                                              \
    /* position, air data and attitude */                                    \
    R(seaLevelPressure, 0x34A0, 8)                                           \
    R(windDirection, 0x3490, 8)                                              \
    R(windSpeed, 0x3488, 8)                                                  \
    R(latitude, 0x0560, 8)                                                   \
    R(longitude, 0x0568, 8)                                                  \
    R(pressureAltitude, 0x34B0, 8)                                           \
    R(trackComponentA, 0x3198, 8)                                            \
    R(trackComponentB, 0x3190, 8)                                            \
    R(altitudeFraction, 0x0570, 4)                                           \
    R(altitudeMetres, 0x0574, 4)                                             \
    R(heading, 0x0580, 4)                                                    \
    R(trueAirspeed, 0x02B8, 4)                                               \
    R(mach, 0x11C6, 4)                                                       \
    R(groundSpeed, 0x02B4, 4)                                                \
    R(verticalSpeed, 0x02C8, 4)                                              \
    R(pitch, 0x0578, 4)                                                      \
    R(bank, 0x057C, 4)                                                       \
    R(outsideTemperature, 0x0E8C, 2)                                         \
    R(magneticVariation, 0x02A0, 2)                                          \
    /* side-by-side flight instruments */                                    \
    R(indicatedAltitude, 0x3324, 4)                                          \
    R(indicatedAirspeed, 0x02BC, 4)                                          \
    R(barberPoleSpeed, 0x02C4, 4)                                            \
    R(radioAltitude, 0x31E4, 4)                                              \
    R(altimeterSetting, 0x0330, 2)                                           \
    R(turnRate, 0x037C, 2)                                                   \
    R(loadFactor, 0x11BA, 2)                                                 \
    R(turnBall, 0x036E, 1)                                                   \
    /* controls, navigation indication and fuel */                           \
    R(elevatorTrim, 0x2EA0, 8)                                               \
    R(aileronTrim, 0x2EB0, 8)                                                \
    R(rudderTrim, 0x2EC0, 8)                                                 \
    R(pressure2D08, 0x2D08, 8)                                               \
    R(pressure2B08, 0x2B08, 8)                                               \
    R(pressure2C08, 0x2C08, 8)                                               \
    R(gearNose, 0x0BEC, 4)                                                   \
    R(gearLeft, 0x0BF4, 4)                                                   \
    R(gearRight, 0x0BF0, 4)                                                  \
    R(flapLever, 0x0BDC, 4)                                                  \
    R(spoilerLever, 0x0BD0, 4)                                               \
    R(spoilersArmed, 0x0BCC, 4)                                              \
    R(fuelLevelCentre, 0x0B74, 4)                                            \
    R(fuelLevelCentre2, 0x1244, 4)                                           \
    R(fuelLevelCentre3, 0x124C, 4)                                           \
    R(fuelLevelLeftMain, 0x0B7C, 4)                                          \
    R(fuelLevelRightMain, 0x0B94, 4)                                         \
    R(fuelLevelLeftAux, 0x0B84, 4)                                           \
    R(fuelLevelRightAux, 0x0B9C, 4)                                          \
    R(fuelLevelLeftTip, 0x0B8C, 4)                                           \
    R(fuelLevelRightTip, 0x0BA4, 4)                                          \
    R(fuelCapacityCentre, 0x0B78, 4)                                         \
    R(fuelCapacityCentre2, 0x1248, 4)                                        \
    R(fuelCapacityCentre3, 0x1250, 4)                                        \
    R(fuelCapacityLeftMain, 0x0B80, 4)                                       \
    R(fuelCapacityRightMain, 0x0B98, 4)                                      \
    R(fuelCapacityLeftAux, 0x0B88, 4)                                        \
    R(fuelCapacityRightAux, 0x0BA0, 4)                                       \
    R(fuelCapacityLeftTip, 0x0B90, 4)                                        \
    R(fuelCapacityRightTip, 0x0BA8, 4)                                       \
    R(flapLeft, 0x30F0, 2)                                                   \
    R(flapRight, 0x30F4, 2)                                                  \
    R(radioStatus, 0x3300, 2)                                                \
    R(nav1GlideslopeFlag, 0x0C4C, 1)                                         \
    R(nav1ToFrom, 0x0C4B, 1)                                                 \
    /* engine instruments */                                                 \
    E(engineN1, 2, 0x0898, 0x0930, 0x09C8, 0x0A60)                           \
    E(engineN2, 2, 0x0896, 0x092E, 0x09C6, 0x0A5E)                           \
    E(engineEpr, 8, 0x2030, 0x2130, 0x2230, 0x2330)                          \
    E(engineEgtRankine, 8, 0x3B70, 0x3AB0, 0x39F0, 0x3930)                   \
    E(engineVibration, 4, 0x08D4, 0x096C, 0x0A04, 0x0A9C)                    \
    E(engineHydPressure, 4, 0x08D8, 0x0970, 0x0A08, 0x0AA0)                  \
    E(engineHydQuantity, 4, 0x08DC, 0x0974, 0x0A0C, 0x0AA4)                  \
    E(engineValue0920, 4, 0x0920, 0x09B8, 0x0A50, 0x0AE8)                    \
    E(enginePropRpmScaler, 4, 0x08C8, 0x0960, 0x09F8, 0x0A90)                \
    E(engineValue08F0, 4, 0x08F0, 0x0988, 0x0A20, 0x0AB8)                    \
    E(engineFuelFlow, 8, 0x0918, 0x09B0, 0x0A48, 0x0AE0)                     \
    E(engineValue08F8, 4, 0x08F8, 0x0990, 0x0A28, 0x0AC0)                    \
    E(engineOilTemperature, 2, 0x08B8, 0x0950, 0x09E8, 0x0A80)               \
    E(engineOilPressure, 2, 0x08BA, 0x0952, 0x09EA, 0x0A82)                  \
    E(engineValue0900, 4, 0x0900, 0x0998, 0x0A30, 0x0AC8)                    \
    E(engineOilQuantity, 4, 0x08D0, 0x0968, 0x0A00, 0x0A98)                  \
    E(engineValue37F0, 8, 0x37F0, 0x3730, 0x3670, 0x35B0)                    \
    E(engineStarter, 2, 0x0892, 0x092A, 0x09C2, 0x0A5A)                      \
    /* radios and navaids (the status word at 0x3300 is read above) */       \
    R(glideslopeNeedle, 0x0C49, 1)                                           \
    R(localizerNeedle1, 0x0C48, 1)                                           \
    R(localizerNeedle2, 0x0C59, 1)                                           \
    R(com1Frequency, 0x034E, 2)                                              \
    R(com2Frequency, 0x3118, 2)                                              \
    R(adf1Main, 0x034C, 2)                                                   \
    R(adf1Extended, 0x0356, 2)                                               \
    R(adf2Main, 0x02D4, 2)                                                   \
    R(adf2Extended, 0x02D6, 2)                                               \
    R(nav1Frequency, 0x0350, 2)                                              \
    R(nav2Frequency, 0x0352, 2)                                              \
    R(navCourse1, 0x0C4E, 2)                                                 \
    R(navCourse2, 0x0C4E, 2)                                                 \
    R(dmeDistance1, 0x0C29, 5)                                               \
    R(dmeDistance2, 0x0C29, 5)                                               \
    R(navAux1, 0x0C56, 2)                                                    \
    R(navAux2, 0x0C5C, 2)                                                    \
    R(adfBearing1, 0x0C6A, 2)                                                \
    R(adfBearing2, 0x02D8, 2)                                                \
    R(navIdent1, 0x3000, 6)                                                  \
    R(navIdent2, 0x301F, 6)                                                  \
    R(adfIdent1, 0x303E, 6)                                                  \
    R(adfIdent2, 0x02DC, 6)                                                  \
    /* flight director and autopilot */                                      \
    R(markerOuter, 0x0BB0, 2)                                                \
    R(markerMiddle, 0x0BAE, 2)                                               \
    R(markerInner, 0x0BAC, 2)                                                \
    R(flightDirector, 0x2EE0, 2)                                             \
    R(apHeading, 0x07CC, 2)                                                  \
    R(apSpeed, 0x07E2, 2)                                                    \
    R(apVerticalSpeed, 0x07F2, 2)                                            \
    R(apN1, 0x07FA, 2)                                                       \
    R(fdPitch, 0x2EE8, 8)                                                    \
    R(fdBank, 0x2EF0, 8)                                                     \
    R(apMach, 0x07E8, 4)                                                     \
    R(apAltitude, 0x07D4, 4)                                                 \
    R(apMaster, 0x07BC, 4)                                                   \
    R(autothrottleArm, 0x0810, 4)                                            \
    R(headingHold, 0x07C8, 4)                                                \
    R(altitudeHold, 0x07D0, 4)                                               \
    R(verticalSpeedHold, 0x07EC, 4)                                          \
    R(airspeedHold, 0x07DC, 4)                                               \
    R(machHold, 0x07E4, 4)                                                   \
    R(rpmHold, 0x07F4, 4)                                                    \
    R(toga, 0x080C, 4)                                                       \
    R(nav1Hold, 0x07C4, 4)                                                   \
    R(approachHold, 0x0800, 4)                                               \
    R(glideslopeHold, 0x07FC, 4)

struct RawValues {
#define FSV_RAW_SLOT(slot, offset, size) std::uint8_t slot[size];
#define FSV_RAW_ENGINE_SLOT(slot, size, e1, e2, e3, e4) std::uint8_t slot[4][size];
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
#define FSV_COUNT_ENGINE_READS(slot, size, e1, e2, e3, e4) 4 +
    FSV_POLL_READS(FSV_COUNT_READ, FSV_COUNT_ENGINE_READS) 0,
#undef FSV_COUNT_READ
#undef FSV_COUNT_ENGINE_READS
#define FSV_COUNT_BYTES(slot, offset, size) size +
#define FSV_COUNT_ENGINE_BYTES(slot, size, e1, e2, e3, e4) 4 * size +
    FSV_POLL_READS(FSV_COUNT_BYTES, FSV_COUNT_ENGINE_BYTES) 0
#undef FSV_COUNT_BYTES
#undef FSV_COUNT_ENGINE_BYTES
};

// Queues every read of the batch on `session`, each into its slot of `raw`.
void QueuePollReads(CFSUIPC& session, RawValues& raw);

// Typed readers: a slot's bytes as the type its read is taken as. The slot's size is
// part of the signature, so a reader cannot be used on a read of another size.
inline std::int8_t RawI8(const std::uint8_t (&b)[1]) { return static_cast<std::int8_t>(b[0]); }
inline std::uint8_t RawU8(const std::uint8_t (&b)[1]) { return b[0]; }
inline std::int16_t RawI16(const std::uint8_t (&b)[2]) { return static_cast<std::int16_t>(le::Load16(b)); }
inline std::uint16_t RawU16(const std::uint8_t (&b)[2]) { return le::Load16(b); }
inline std::int32_t RawI32(const std::uint8_t (&b)[4]) { return static_cast<std::int32_t>(le::Load32(b)); }
inline std::uint32_t RawU32(const std::uint8_t (&b)[4]) { return le::Load32(b); }
inline float RawF32(const std::uint8_t (&b)[4]) { return std::bit_cast<float>(le::Load32(b)); }
inline std::int64_t RawI64(const std::uint8_t (&b)[8]) { return static_cast<std::int64_t>(le::Load64(b)); }
inline double RawF64(const std::uint8_t (&b)[8]) { return std::bit_cast<double>(le::Load64(b)); }
