// The autopilot command record: 144 bytes, little-endian, one layout for the record a
// client sends and the bridge's pending write record (McpWriteRecord).
// The field list below is its one definition: the struct, the compile-time check of
// every offset, and the field table clients use to set fields by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "wire/record_field_info.h"
#include "wire/record_field_types.h"

// F(name, element type, element count, offset)
#define FSV_MCP_FIELDS(F)                           \
    F(tag, FixedText<8>, 1, 0)                      \
    F(cmdAltitudeFt, LeF64, 1, 8)                   \
    F(cmdVertSpeedFpm, LeF64, 1, 16)                \
    F(cmdSpeed, LeF64, 1, 24)                       \
    F(cmdHeadingDeg, LeF64, 1, 32)                  \
    F(reservedValue1, LeF64, 1, 40)                 \
    F(reservedValue2, LeF64, 1, 48)                 \
    F(reservedValue3, LeF64, 1, 56)                 \
    F(speedKt, LeF64, 1, 64)                        \
    F(n1Pct, LeF64, 1, 72)                          \
    F(mach, LeF64, 1, 80)                           \
    F(altitudeFt, LeF64, 1, 88)                     \
    F(vertSpeedFpm, LeF64, 1, 96)                   \
    F(headingDeg, LeF64, 1, 104)                    \
    F(courseDeg, LeF64, 1, 112)                     \
    F(changeFlags, LeU32, 1, 120)                   \
    F(apMaster, std::uint8_t, 1, 124)               \
    F(atArm, std::uint8_t, 1, 125)                  \
    F(fdOn, std::uint8_t, 1, 126)                   \
    F(speedHold, std::uint8_t, 1, 127)              \
    F(n1Hold, std::uint8_t, 1, 128)                 \
    F(machHold, std::uint8_t, 1, 129)               \
    F(altHold, std::uint8_t, 1, 130)                \
    F(vsHold, std::uint8_t, 1, 131)                 \
    F(reservedSwitch1, std::uint8_t, 1, 132)        \
    F(hdgHold, std::uint8_t, 1, 133)                \
    F(reservedSwitch2, std::uint8_t, 1, 134)        \
    F(navHold, std::uint8_t, 1, 135)                \
    F(appHold, std::uint8_t, 1, 136)                \
    F(reservedSwitch3, std::uint8_t, 1, 137)        \
    F(reservedSwitch4, std::uint8_t, 1, 138)        \
    F(reserved139, std::uint8_t, 5, 139)

struct McpRecord {
#define FSV_DECLARE_FIELD(name, type, count, offset) RecordField<type, count> name;
    FSV_MCP_FIELDS(FSV_DECLARE_FIELD)
#undef FSV_DECLARE_FIELD
};

using McpWriteRecord = McpRecord;

inline constexpr std::size_t kMcpRecordBytes = 144;

static_assert(sizeof(McpRecord) == kMcpRecordBytes);
static_assert(alignof(McpRecord) == 1);
static_assert(std::is_trivially_copyable_v<McpRecord>);
static_assert(std::is_standard_layout_v<McpRecord>);
#define FSV_CHECK_FIELD_OFFSET(name, type, count, offset) \
    static_assert(offsetof(McpRecord, name) == (offset), "offset of " #name);
FSV_MCP_FIELDS(FSV_CHECK_FIELD_OFFSET)
#undef FSV_CHECK_FIELD_OFFSET

// The change-flag bit of each flagged item.
enum McpFlagBit : int {
    kMcpApMaster = 0,
    kMcpAtArm = 1,
    kMcpFdOn = 2,
    kMcpSpeedHold = 3,
    kMcpN1Hold = 4,
    kMcpMachHold = 5,
    kMcpAltHold = 6,
    kMcpVsHold = 7,
    kMcpHdgHold = 9,
    kMcpNavHold = 10,
    kMcpAppHold = 11,
    kMcpSpeedKt = 14,
    kMcpN1Pct = 15,
    kMcpMach = 16,
    kMcpAltitudeFt = 17,
    kMcpVertSpeedFpm = 18,
    kMcpHeadingDeg = 19,
    kMcpCourseDeg = 20,
};

// The record as the bytes that go on the wire.
std::span<const std::uint8_t, kMcpRecordBytes> McpBytes(const McpRecord& record);

// A record with nothing commanded and nothing flagged: tag "VESK20", the one-shot
// commands and the first reserved value -1.0, everything else 0. Clients start from it,
// and the bridge's pending record returns to it after each write-back.
McpRecord IdleMcpRecord();

// The field called `name`, or nullptr; the change-flag bit that selects it, or -1 for
// fields without one.
const RecordFieldInfo* FindMcpField(std::string_view name);
int McpFlagBitOf(std::string_view name);
