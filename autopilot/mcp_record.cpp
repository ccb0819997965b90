#include "autopilot/mcp_record.h"

#include <array>

namespace {

constexpr auto kFields = std::to_array<RecordFieldInfo>({FSV_MCP_FIELDS(FSV_FIELD_INFO_ROW)});
static_assert(FieldsTileRecord(kFields, kMcpRecordBytes));

struct FlaggedField {
    std::string_view name;
    int bit;
};

constexpr FlaggedField kFlaggedFields[] = {
    {"apMaster", kMcpApMaster},   {"atArm", kMcpAtArm},         {"fdOn", kMcpFdOn},
    {"speedHold", kMcpSpeedHold}, {"n1Hold", kMcpN1Hold},       {"machHold", kMcpMachHold},
    {"altHold", kMcpAltHold},     {"vsHold", kMcpVsHold},       {"hdgHold", kMcpHdgHold},
    {"navHold", kMcpNavHold},     {"appHold", kMcpAppHold},     {"speedKt", kMcpSpeedKt},
    {"n1Pct", kMcpN1Pct},         {"mach", kMcpMach},           {"altitudeFt", kMcpAltitudeFt},
    {"vertSpeedFpm", kMcpVertSpeedFpm}, {"headingDeg", kMcpHeadingDeg}, {"courseDeg", kMcpCourseDeg}};

}  // namespace

std::span<const std::uint8_t, kMcpRecordBytes> McpBytes(const McpRecord& record) {
    return std::span<const std::uint8_t, kMcpRecordBytes>(reinterpret_cast<const std::uint8_t*>(&record),
                                                          kMcpRecordBytes);
}

McpRecord IdleMcpRecord() {
    McpRecord record{};
    record.tag.Write("VESK20");
    for (LeF64* none : {&record.cmdAltitudeFt, &record.cmdVertSpeedFpm, &record.cmdSpeed,
                        &record.cmdHeadingDeg, &record.reservedValue1}) {
        none->Set(-1.0);
    }
    return record;
}

const RecordFieldInfo* FindMcpField(std::string_view name) { return FindField(kFields, name); }

int McpFlagBitOf(std::string_view name) {
    for (const FlaggedField& field : kFlaggedFields) {
        if (field.name == name) return field.bit;
    }
    return -1;
}
