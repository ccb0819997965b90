// Where each simulator value lies in FSUIPC's offset space: the one place that gives an
// offset its number. The poll's read list, the autopilot write-back and the substitute's
// flight model all name offsets from here.
#pragma once

#include <array>
#include <cstdint>

namespace sim_offset {

using EngineOffsets = std::array<std::uint32_t, 4>;

// The handshake: FSUIPC's version, the simulator's code (low half) and the library's
// version, written by every client when it opens (the high half).
inline constexpr std::uint32_t kFsuipcVersion = 0x3304;
// Four bytes past kFsuipcVersion; its low half is the simulator's code and its high half is the
// two bytes at kLibraryVersion.
inline constexpr std::uint32_t kSimVersion = 0x3308;
// Equal to kSimVersion + 2 (0x3308 + 2 = 0x330A), so a write here changes the high half of the
// simulator's word and leaves its low half alone.
inline constexpr std::uint32_t kLibraryVersion = 0x330A;

// Position, air data and attitude.
inline constexpr std::uint32_t kSeaLevelPressure = 0x34A0;
// In address order these four are wind speed 0x3488, wind direction 0x3490, sea-level pressure
// 0x34A0 and pressure altitude 0x34B0, not the order written here.
inline constexpr std::uint32_t kWindDirection = 0x3490;
inline constexpr std::uint32_t kWindSpeed = 0x3488;
inline constexpr std::uint32_t kLatitude = 0x0560;
inline constexpr std::uint32_t kLongitude = 0x0568;
inline constexpr std::uint32_t kPressureAltitude = 0x34B0;
// Component A lies 8 bytes above component B (0x3198 against 0x3190).
inline constexpr std::uint32_t kTrackComponentA = 0x3198;
inline constexpr std::uint32_t kTrackComponentB = 0x3190;
// The fraction and the metres are adjacent (0x0570 + 4 = 0x0574), so together they span the 8
// bytes from 0x0570.
inline constexpr std::uint32_t kAltitudeFraction = 0x0570;
inline constexpr std::uint32_t kAltitudeMetres = 0x0574;
// Pitch, bank and heading are consecutive 4-byte slots at 0x0578, 0x057C and 0x0580.
inline constexpr std::uint32_t kHeading = 0x0580;
inline constexpr std::uint32_t kTrueAirspeed = 0x02B8;
inline constexpr std::uint32_t kMach = 0x11C6;
// Ground speed, true airspeed, indicated airspeed, barber-pole speed and vertical speed step by 4
// bytes from 0x02B4 to 0x02C8, with 0x02C0, between indicated airspeed and barber-pole speed, left
// unnamed.
inline constexpr std::uint32_t kGroundSpeed = 0x02B4;
inline constexpr std::uint32_t kVerticalSpeed = 0x02C8;
inline constexpr std::uint32_t kPitch = 0x0578;
inline constexpr std::uint32_t kBank = 0x057C;
inline constexpr std::uint32_t kOutsideTemperature = 0x0E8C;
inline constexpr std::uint32_t kMagneticVariation = 0x02A0;

// Flight instruments.
inline constexpr std::uint32_t kIndicatedAltitude = 0x3324;
inline constexpr std::uint32_t kIndicatedAirspeed = 0x02BC;
inline constexpr std::uint32_t kBarberPoleSpeed = 0x02C4;
inline constexpr std::uint32_t kRadioAltitude = 0x31E4;
inline constexpr std::uint32_t kAltimeterSetting = 0x0330;
inline constexpr std::uint32_t kTurnRate = 0x037C;
inline constexpr std::uint32_t kLoadFactor = 0x11BA;
inline constexpr std::uint32_t kTurnBall = 0x036E;

// Controls, navigation indication and fuel.
inline constexpr std::uint32_t kElevatorTrim = 0x2EA0;
inline constexpr std::uint32_t kAileronTrim = 0x2EB0;
inline constexpr std::uint32_t kRudderTrim = 0x2EC0;
// These three lie 0x100 apart: 0x2B08, 0x2C08, 0x2D08.
inline constexpr std::uint32_t kPressure2D08 = 0x2D08;
inline constexpr std::uint32_t kPressure2B08 = 0x2B08;
inline constexpr std::uint32_t kPressure2C08 = 0x2C08;
// In address order the gear is nose, right, left (0x0BEC, 0x0BF0, 0x0BF4).
inline constexpr std::uint32_t kGearNose = 0x0BEC;
inline constexpr std::uint32_t kGearLeft = 0x0BF4;
inline constexpr std::uint32_t kGearRight = 0x0BF0;
inline constexpr std::uint32_t kFlapLever = 0x0BDC;
inline constexpr std::uint32_t kSpoilerLever = 0x0BD0;
inline constexpr std::uint32_t kSpoilersArmed = 0x0BCC;
// Each tank's capacity lies 4 bytes after its level: left main 0x0B7C and 0x0B80, right tip 0x0BA4
// and 0x0BA8, third centre 0x124C and 0x1250.
inline constexpr std::uint32_t kFuelLevelCentre = 0x0B74;
inline constexpr std::uint32_t kFuelLevelCentre2 = 0x1244;
inline constexpr std::uint32_t kFuelLevelCentre3 = 0x124C;
inline constexpr std::uint32_t kFuelLevelLeftMain = 0x0B7C;
inline constexpr std::uint32_t kFuelLevelRightMain = 0x0B94;
inline constexpr std::uint32_t kFuelLevelLeftAux = 0x0B84;
inline constexpr std::uint32_t kFuelLevelRightAux = 0x0B9C;
inline constexpr std::uint32_t kFuelLevelLeftTip = 0x0B8C;
inline constexpr std::uint32_t kFuelLevelRightTip = 0x0BA4;
inline constexpr std::uint32_t kFuelCapacityCentre = 0x0B78;
inline constexpr std::uint32_t kFuelCapacityCentre2 = 0x1248;
inline constexpr std::uint32_t kFuelCapacityCentre3 = 0x1250;
inline constexpr std::uint32_t kFuelCapacityLeftMain = 0x0B80;
inline constexpr std::uint32_t kFuelCapacityRightMain = 0x0B98;
inline constexpr std::uint32_t kFuelCapacityLeftAux = 0x0B88;
inline constexpr std::uint32_t kFuelCapacityRightAux = 0x0BA0;
inline constexpr std::uint32_t kFuelCapacityLeftTip = 0x0B90;
inline constexpr std::uint32_t kFuelCapacityRightTip = 0x0BA8;
// The right flap lies 4 bytes after the left.
inline constexpr std::uint32_t kFlapLeft = 0x30F0;
inline constexpr std::uint32_t kFlapRight = 0x30F4;
inline constexpr std::uint32_t kRadioStatus = 0x3300;
// The to/from flag at 0x0C4B and this flag at 0x0C4C are one byte apart, so a field at 0x0C4B
// wider than one byte would overlap the flag.
inline constexpr std::uint32_t kNav1GlideslopeFlag = 0x0C4C;
inline constexpr std::uint32_t kNav1ToFrom = 0x0C4B;

// Engine values: one offset for each of the four engines.
inline constexpr EngineOffsets kEngineN1 = {0x0898, 0x0930, 0x09C8, 0x0A60};
// Each element of N2 lies 2 bytes below the matching N1, for example 0x0896 against 0x0898.
inline constexpr EngineOffsets kEngineN2 = {0x0896, 0x092E, 0x09C6, 0x0A5E};
// EPR steps by 0x100 per element instead.
inline constexpr EngineOffsets kEngineEpr = {0x2030, 0x2130, 0x2230, 0x2330};
// EGT runs downward by 0xC0 per element, from 0x3B70 to 0x3930; kEngineValue37F0 does the same
// from 0x37F0 to 0x35B0.
inline constexpr EngineOffsets kEngineEgtRankine = {0x3B70, 0x3AB0, 0x39F0, 0x3930};
inline constexpr EngineOffsets kEngineVibration = {0x08D4, 0x096C, 0x0A04, 0x0A9C};
inline constexpr EngineOffsets kEngineHydPressure = {0x08D8, 0x0970, 0x0A08, 0x0AA0};
inline constexpr EngineOffsets kEngineHydQuantity = {0x08DC, 0x0974, 0x0A0C, 0x0AA4};
inline constexpr EngineOffsets kEngineValue0920 = {0x0920, 0x09B8, 0x0A50, 0x0AE8};
inline constexpr EngineOffsets kEnginePropRpmScaler = {0x08C8, 0x0960, 0x09F8, 0x0A90};
inline constexpr EngineOffsets kEngineValue08F0 = {0x08F0, 0x0988, 0x0A20, 0x0AB8};
inline constexpr EngineOffsets kEngineFuelFlow = {0x0918, 0x09B0, 0x0A48, 0x0AE0};
inline constexpr EngineOffsets kEngineValue08F8 = {0x08F8, 0x0990, 0x0A28, 0x0AC0};
inline constexpr EngineOffsets kEngineOilTemperature = {0x08B8, 0x0950, 0x09E8, 0x0A80};
// Oil pressure lies 2 bytes after oil temperature in each element, for example 0x08BA against
// 0x08B8.
inline constexpr EngineOffsets kEngineOilPressure = {0x08BA, 0x0952, 0x09EA, 0x0A82};
inline constexpr EngineOffsets kEngineValue0900 = {0x0900, 0x0998, 0x0A30, 0x0AC8};
inline constexpr EngineOffsets kEngineOilQuantity = {0x08D0, 0x0968, 0x0A00, 0x0A98};
inline constexpr EngineOffsets kEngineValue37F0 = {0x37F0, 0x3730, 0x3670, 0x35B0};
inline constexpr EngineOffsets kEngineStarter = {0x0892, 0x092A, 0x09C2, 0x0A5A};

// Radios and navaids.
inline constexpr std::uint32_t kGlideslopeNeedle = 0x0C49;
inline constexpr std::uint32_t kLocalizerNeedle1 = 0x0C48;
inline constexpr std::uint32_t kLocalizerNeedle2 = 0x0C59;
// ADF1 main, COM1, NAV1 and NAV2 are 2-byte slots from 0x034C to 0x0352, but ADF1's extended part
// is at 0x0356, 10 bytes after its main part, while ADF2's extended part directly follows its main
// at 0x02D6.
inline constexpr std::uint32_t kCom1Frequency = 0x034E;
inline constexpr std::uint32_t kCom2Frequency = 0x3118;
inline constexpr std::uint32_t kAdf1Main = 0x034C;
inline constexpr std::uint32_t kAdf1Extended = 0x0356;
inline constexpr std::uint32_t kAdf2Main = 0x02D4;
inline constexpr std::uint32_t kAdf2Extended = 0x02D6;
inline constexpr std::uint32_t kNav1Frequency = 0x0350;
inline constexpr std::uint32_t kNav2Frequency = 0x0352;
inline constexpr std::uint32_t kNavCourse = 0x0C4E;
// Odd offsets such as 0x0C29 need no alignment, since a request-area record carries any 32-bit
// offset.
inline constexpr std::uint32_t kDmeDistance = 0x0C29;
inline constexpr std::uint32_t kNavAux1 = 0x0C56;
inline constexpr std::uint32_t kNavAux2 = 0x0C5C;
inline constexpr std::uint32_t kAdfBearing1 = 0x0C6A;
inline constexpr std::uint32_t kAdfBearing2 = 0x02D8;
// The idents start 31 bytes apart (0x3000, 0x301F, 0x303E), so each of the first two holds at most
// 31 bytes before the next begins.
inline constexpr std::uint32_t kNavIdent1 = 0x3000;
inline constexpr std::uint32_t kNavIdent2 = 0x301F;
inline constexpr std::uint32_t kAdfIdent1 = 0x303E;
inline constexpr std::uint32_t kAdfIdent2 = 0x02DC;

// Marker beacons, flight director and autopilot.
inline constexpr std::uint32_t kMarkerOuter = 0x0BB0;
inline constexpr std::uint32_t kMarkerMiddle = 0x0BAE;
inline constexpr std::uint32_t kMarkerInner = 0x0BAC;
// The director switch and its pitch and bank are 8 bytes apart: 0x2EE0, 0x2EE8, 0x2EF0.
inline constexpr std::uint32_t kFlightDirector = 0x2EE0;
// Each hold switch lies just below its target: heading 0x07C8 and 0x07CC, altitude 0x07D0 and
// 0x07D4, Mach 0x07E4 and 0x07E8, 4 bytes apart; airspeed 0x07DC and 0x07E2, vertical speed 0x07EC
// and 0x07F2, RPM hold 0x07F4 and N1 0x07FA, 6 bytes apart.
inline constexpr std::uint32_t kApHeading = 0x07CC;
inline constexpr std::uint32_t kApSpeed = 0x07E2;
inline constexpr std::uint32_t kApVerticalSpeed = 0x07F2;
inline constexpr std::uint32_t kApN1 = 0x07FA;
inline constexpr std::uint32_t kFdPitch = 0x2EE8;
inline constexpr std::uint32_t kFdBank = 0x2EF0;
inline constexpr std::uint32_t kApMach = 0x07E8;
inline constexpr std::uint32_t kApAltitude = 0x07D4;
inline constexpr std::uint32_t kApMaster = 0x07BC;
inline constexpr std::uint32_t kAutothrottleArm = 0x0810;
inline constexpr std::uint32_t kHeadingHold = 0x07C8;
inline constexpr std::uint32_t kAltitudeHold = 0x07D0;
inline constexpr std::uint32_t kVerticalSpeedHold = 0x07EC;
inline constexpr std::uint32_t kAirspeedHold = 0x07DC;
inline constexpr std::uint32_t kMachHold = 0x07E4;
inline constexpr std::uint32_t kRpmHold = 0x07F4;
inline constexpr std::uint32_t kToga = 0x080C;
inline constexpr std::uint32_t kNav1Hold = 0x07C4;
inline constexpr std::uint32_t kApproachHold = 0x0800;
inline constexpr std::uint32_t kGlideslopeHold = 0x07FC;

}  // namespace sim_offset

// What FSUIPC shows at the handshake's offsets: a version of at least kLowestVersion, and
// kSimVersionMark in the high half of the simulator's word, by which a client knows that
// the partner is FSUIPC.
namespace fsuipc_handshake {

inline constexpr std::uint32_t kLowestVersion = 0x19980005;
// The mark fills only the high half; the low half stays free for the simulator's code.
inline constexpr std::uint32_t kSimVersionMark = 0xFADE0000;
// Masking keeps the high half, so 0xFADE0008 masks to 0xFADE0000 and matches the mark, while
// 0xFADF0008 does not.
inline constexpr std::uint32_t kSimVersionMarkMask = 0xFFFF0000;

}  // namespace fsuipc_handshake
