/*
 * Builds the autopilot record's field table from its field list, and provides the helpers that use
 * it: the byte view, the idle record and lookups by name.
 */
#include "autopilot/mcp_record.h"

#include <array>

#include "wire/vesk_protocol.h"

namespace {

#define FSV_MCP_FIELD_INFO_ROW(name, type, count, offset, ...) \
    FSV_FIELD_INFO_ROW(name, type, count, offset)
constexpr auto kFields = std::to_array<RecordFieldInfo>(
    {FSV_MCP_FIELDS(FSV_MCP_FIELD_INFO_ROW, FSV_MCP_FIELD_INFO_ROW)});
#undef FSV_MCP_FIELD_INFO_ROW
// Checked at compile time, so a field list that FieldsTileRecord rejects does not build.
static_assert(FieldsTileRecord(kFields, kMcpRecordBytes));

}  // namespace

std::span<const std::uint8_t, kMcpRecordBytes> McpBytes(const McpRecord& record) {
    return std::span<const std::uint8_t, kMcpRecordBytes>(
        reinterpret_cast<const std::uint8_t*>(&record), kMcpRecordBytes);
}

McpRecord IdleMcpRecord() {
    McpRecord record{};
    record.tag.Write(vesk_tag::kMcpRecord);
    for (LeF64* none : {&record.cmdAltitudeFt, &record.cmdVertSpeedFpm, &record.cmdSpeed,
                        &record.cmdHeadingDeg, &record.reservedValue1}) {
        none->Set(-1.0);
    }
    return record;
}

std::span<const RecordFieldInfo> McpFields() {
    return kFields;
}

const RecordFieldInfo* FindMcpField(std::string_view name) {
    return FindField(kFields, name);
}

int McpFlagBitOf(std::string_view name) {
    for (const McpFlaggedField& field : kMcpFieldsByBit) {
        // Bits without a field have an empty name, which this test skips, so an empty name never
        // matches.
        if (!field.name.empty() && field.name == name) return field.bit;
    }
    return -1;
}
