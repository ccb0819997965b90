/*
 * Sets one field of an autopilot command record from a NAME=VALUE word. It finds the field through
 * the record's field table and writes the value's bytes at that field's offset.
 */
#include "tools/vesk-client/autopilot_fields.h"

#include <charconv>
#include <string>

#include "tools/common/hex_bytes.h"

bool SetMcpField(std::string_view assignment, McpRecord* record) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view text = assignment.substr(equals + 1);
    const RecordFieldInfo* field = FindMcpField(name);
    // By the field's kind, so that a field added to the record's list is settable as it
    // stands; the tag and the reserved tail (text, an array) are not.
    if (field == nullptr || field->count != 1) return false;
    // The record is addressed as raw bytes, so each value is stored little-endian at the offset
    // the table gives.
    auto* bytes = reinterpret_cast<std::uint8_t*>(record) + field->offset;

    switch (field->kind) {
        case FieldKind::kU32: {  // the change flags
            const auto flags = ParseNumber(text);
            if (!flags) return false;
            // The flags are ORed into whatever earlier words set, never replacing it, and the
            // function returns before the bit lookup below.
            record->changeFlags.Set(record->changeFlags.Get() | *flags);
            return true;
        }
        case FieldKind::kF64: {
            double value = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must parse, so "270x" is refused rather than read as 270.
            if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return false;
            le::Store64(bytes, std::bit_cast<std::uint64_t>(value));
            break;
        }
        case FieldKind::kU8: {
            const auto value = ParseNumber(text);
            if (!value || *value > 0xFF) return false;
            bytes[0] = static_cast<std::uint8_t>(*value);
            break;
        }
        default:
            return false;
    }
    // For example, apMaster=1 stores 1 and then sets the bit its name maps to; a negative result
    // means the field has no bit.
    if (const int bit = McpFlagBitOf(name); bit >= 0) {
        record->changeFlags.Set(record->changeFlags.Get() | (1u << bit));
    }
    return true;
}
