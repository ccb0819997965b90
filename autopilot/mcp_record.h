// The autopilot command record: 144 bytes, little-endian, one layout for the record a
// client sends and the bridge's pending write record (McpWriteRecord).
// The field list below is its one definition: the struct, the compile-time check of
// every offset, the change-flag bits, the field table clients use to set fields by name,
// and what the write-back writes into the simulator for each flagged field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "wire/record_field_info.h"
#include "wire/record_field_types.h"
#include "wire/sim_offsets.h"

// How the write-back turns a flagged field into the simulator's value; R(x) is the
// rounding of autopilot/rounding.h.
enum class McpConversion : std::uint8_t {
    kSwitch,         // the byte as it is
    kWhole,          // R(x)
    kN1Percent,      // R(x / 100 x 16384)
    kMach,           // R(x x 65536)
    kAltitudeFeet,   // whole hundreds of feet, as metres x 65536
    kVerticalSpeed,  // whole hundreds of feet per minute
    kHeading,        // 65536 = 360 degrees
};

// F(name, element type, element count, offset) for a field without a change flag;
// FLAGGED(name, element type, element count, offset, change-flag bit, conversion,
// bytes written, simulator offset...) for one with: when its bit is set the write-back
// converts the field and writes the value's low bytes to each simulator offset in turn.
// Flagged fields are written in ascending bit order, whatever their place here.
//
// Adding a field is adding its line here and nothing else, unless it needs a new kind of
// conversion (McpConversion and the write-back's conversion of it) or its idle value is
// not 0 (IdleMcpRecord).
#define FSV_MCP_FIELDS(F, FLAGGED)                                                           \
    F(tag, FixedText<8>, 1, 0)                                                               \
    F(cmdAltitudeFt, LeF64, 1, 8)                                                            \
    F(cmdVertSpeedFpm, LeF64, 1, 16)                                                         \
    F(cmdSpeed, LeF64, 1, 24)                                                                \
    F(cmdHeadingDeg, LeF64, 1, 32)                                                           \
    F(reservedValue1, LeF64, 1, 40)                                                          \
    F(reservedValue2, LeF64, 1, 48)                                                          \
    F(reservedValue3, LeF64, 1, 56)                                                          \
    FLAGGED(speedKt, LeF64, 1, 64, 14, kWhole, 2, sim_offset::kApSpeed)                      \
    FLAGGED(n1Pct, LeF64, 1, 72, 15, kN1Percent, 2, sim_offset::kApN1)                       \
    FLAGGED(mach, LeF64, 1, 80, 16, kMach, 4, sim_offset::kApMach)                           \
    FLAGGED(altitudeFt, LeF64, 1, 88, 17, kAltitudeFeet, 4, sim_offset::kApAltitude)         \
    FLAGGED(vertSpeedFpm, LeF64, 1, 96, 18, kVerticalSpeed, 2, sim_offset::kApVerticalSpeed) \
    FLAGGED(headingDeg, LeF64, 1, 104, 19, kHeading, 2, sim_offset::kApHeading)              \
    FLAGGED(courseDeg, LeF64, 1, 112, 20, kWhole, 2, sim_offset::kNavCourse)                 \
    F(changeFlags, LeU32, 1, 120)                                                            \
    FLAGGED(apMaster, std::uint8_t, 1, 124, 0, kSwitch, 4, sim_offset::kApMaster)            \
    FLAGGED(atArm, std::uint8_t, 1, 125, 1, kSwitch, 4, sim_offset::kAutothrottleArm)        \
    FLAGGED(fdOn, std::uint8_t, 1, 126, 2, kSwitch, 2, sim_offset::kFlightDirector)          \
    FLAGGED(speedHold, std::uint8_t, 1, 127, 3, kSwitch, 4, sim_offset::kAirspeedHold)       \
    FLAGGED(n1Hold, std::uint8_t, 1, 128, 4, kSwitch, 4, sim_offset::kRpmHold)               \
    FLAGGED(machHold, std::uint8_t, 1, 129, 5, kSwitch, 4, sim_offset::kMachHold)            \
    FLAGGED(altHold, std::uint8_t, 1, 130, 6, kSwitch, 4, sim_offset::kAltitudeHold)         \
    FLAGGED(vsHold, std::uint8_t, 1, 131, 7, kSwitch, 4, sim_offset::kVerticalSpeedHold)     \
    F(reservedSwitch1, std::uint8_t, 1, 132)                                                 \
    FLAGGED(hdgHold, std::uint8_t, 1, 133, 9, kSwitch, 4, sim_offset::kHeadingHold)          \
    F(reservedSwitch2, std::uint8_t, 1, 134)                                                 \
    FLAGGED(navHold, std::uint8_t, 1, 135, 10, kSwitch, 4, sim_offset::kNav1Hold)            \
    FLAGGED(appHold, std::uint8_t, 1, 136, 11, kSwitch, 4, sim_offset::kGlideslopeHold,      \
            sim_offset::kApproachHold)                                                       \
    F(reservedSwitch3, std::uint8_t, 1, 137)                                                 \
    F(reservedSwitch4, std::uint8_t, 1, 138)                                                 \
    F(reserved139, std::uint8_t, 5, 139)

// For expansions of the list that leave one kind of line out.
#define FSV_MCP_SKIP(...)

struct McpRecord {
#define FSV_DECLARE_FIELD(name, type, count, offset, ...) RecordField<type, count> name;
    FSV_MCP_FIELDS(FSV_DECLARE_FIELD, FSV_DECLARE_FIELD)
#undef FSV_DECLARE_FIELD
};

using McpWriteRecord = McpRecord;

inline constexpr std::size_t kMcpRecordBytes = 144;

static_assert(sizeof(McpRecord) == kMcpRecordBytes);
static_assert(alignof(McpRecord) == 1);
static_assert(std::is_trivially_copyable_v<McpRecord>);
static_assert(std::is_standard_layout_v<McpRecord>);
#define FSV_CHECK_FIELD_OFFSET(name, type, count, offset, ...) \
    static_assert(offsetof(McpRecord, name) == (offset), "offset of " #name);
FSV_MCP_FIELDS(FSV_CHECK_FIELD_OFFSET, FSV_CHECK_FIELD_OFFSET)
#undef FSV_CHECK_FIELD_OFFSET

// A switch is converted from its one byte, every other conversion from one double; a
// write is of two or four bytes.
#define FSV_CHECK_FLAGGED_FIELD(name, type, count, offset, bit, conversion, bytes, ...) \
    static_assert((count) == 1 && (McpConversion::conversion == McpConversion::kSwitch  \
                                       ? std::is_same_v<type, std::uint8_t>             \
                                       : std::is_same_v<type, LeF64>),                  \
                  "conversion of " #name);                                              \
    static_assert((bytes) == 2 || (bytes) == 4, "bytes written for " #name);
FSV_MCP_FIELDS(FSV_MCP_SKIP, FSV_CHECK_FLAGGED_FIELD)
#undef FSV_CHECK_FLAGGED_FIELD

// The change-flag bit of each flagged field: 1u << mcp_flag::apMaster selects apMaster.
namespace mcp_flag {
#define FSV_FLAG_BIT(name, type, count, offset, bit, ...) name = (bit),
enum Bit : int { FSV_MCP_FIELDS(FSV_MCP_SKIP, FSV_FLAG_BIT) };
#undef FSV_FLAG_BIT
}  // namespace mcp_flag

// The simulator offsets a flagged field is written to, in order: two at most (the
// approach switch sets glideslope and approach hold together).
struct McpSimOffsets {
    std::array<std::uint32_t, 2> at{};
    std::size_t count = 0;

    constexpr McpSimOffsets() = default;
    explicit constexpr McpSimOffsets(std::uint32_t first) : at{first, 0}, count(1) {}
    constexpr McpSimOffsets(std::uint32_t first, std::uint32_t second)
        : at{first, second}, count(2) {}
    constexpr std::span<const std::uint32_t> View() const { return {at.data(), count}; }
};

// A flagged field and how the write-back writes it.
struct McpFlaggedField {
    std::string_view name;  // empty for a bit that selects nothing
    int bit = -1;
    std::uint32_t recordOffset = 0;
    McpConversion conversion = McpConversion::kSwitch;
    std::uint32_t bytes = 0;  // of each write: the converted value's low bytes
    McpSimOffsets simOffsets;
};

// The flagged fields by change-flag bit, so in write order. Two fields on one bit, or a bit
// beyond the flag word, do not compile.
inline constexpr std::array<McpFlaggedField, 32> kMcpFieldsByBit = [] {
    std::array<McpFlaggedField, 32> byBit{};
#define FSV_FLAGGED_ROW(name, type, count, offset, bit, conversion, bytes, ...) \
    McpFlaggedField{                                                            \
        #name, (bit), (offset), McpConversion::conversion, (bytes), McpSimOffsets(__VA_ARGS__)},
    for (const McpFlaggedField& field : {FSV_MCP_FIELDS(FSV_MCP_SKIP, FSV_FLAGGED_ROW)}) {
        if (field.bit < 0 || field.bit >= 32) throw "change-flag bit beyond the flag word";
        if (!byBit[static_cast<std::size_t>(field.bit)].name.empty())
            throw "two fields on one change-flag bit";
        byBit[static_cast<std::size_t>(field.bit)] = field;
    }
#undef FSV_FLAGGED_ROW
    return byBit;
}();

// The record as the bytes that go on the wire: a view of `record`, valid while it lives
// (so never of a temporary).
std::span<const std::uint8_t, kMcpRecordBytes> McpBytes(const McpRecord& record);
std::span<const std::uint8_t, kMcpRecordBytes> McpBytes(const McpRecord&& record) = delete;

// A record with nothing commanded and nothing flagged: tag "VESK20", the one-shot
// commands and the first reserved value -1.0, everything else 0. Clients start from it,
// and the bridge's pending record returns to it after each write-back.
McpRecord IdleMcpRecord();

// Every field of the record, in the order of the record.
std::span<const RecordFieldInfo> McpFields();

// The field called `name`, or nullptr; the change-flag bit that selects it, or -1 for
// fields without one.
const RecordFieldInfo* FindMcpField(std::string_view name);
int McpFlagBitOf(std::string_view name);
