#include "tools/vesk-client/record_printer.h"

#include <bit>
#include <cmath>

#include "tools/vesk-client/json_text.h"
#include "wire/little_endian.h"

namespace {

// A number that is not finite is null in JSON and named (nan, inf, -inf) in the text.
std::string Number(double value, bool json) {
    if (json || std::isfinite(value)) return JsonNumber(value);
    return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
}

std::string Element(const std::uint8_t* at, const SimDataField& field, bool json) {
    switch (field.kind) {
        case FieldKind::kF64:
            return Number(std::bit_cast<double>(le::Load64(at)), json);
        case FieldKind::kI32:
            return std::to_string(static_cast<std::int32_t>(le::Load32(at)));
        case FieldKind::kU32:
            return std::to_string(le::Load32(at));
        case FieldKind::kI16:
            return std::to_string(static_cast<std::int16_t>(le::Load16(at)));
        case FieldKind::kU8:
            return std::to_string(at[0]);
        case FieldKind::kText: {
            std::size_t length = 0;
            while (length < field.elementSize && at[length] != 0) ++length;
            return JsonQuoted({reinterpret_cast<const char*>(at), length});
        }
    }
    return "?";
}

// The fields to print: those named, in the order named (unknown names skipped), or
// every field but the reserved ones, in the order of the record.
std::vector<const SimDataField*> Selected(const std::vector<std::string>& names) {
    std::vector<const SimDataField*> fields;
    if (names.empty()) {
        for (const SimDataField& field : SimDataFields()) {
            if (!field.name.starts_with("reserved")) fields.push_back(&field);
        }
        return fields;
    }
    for (const std::string& name : names) {
        if (const SimDataField* field = FindSimDataField(name)) fields.push_back(field);
    }
    return fields;
}

// One field's value as text: numbers in their shortest exact form, texts in quotes,
// arrays as [a, b].
std::string FormatFieldValue(const SimDataRecord& record, const SimDataField& field, bool json) {
    const std::uint8_t* base = RecordBytes(record).data() + field.offset;
    if (field.count == 1) {
        return Element(base, field, json);
    }
    std::string list = "[";
    for (std::uint32_t i = 0; i < field.count; ++i) {
        if (i > 0) list += ", ";
        list += Element(base + i * field.elementSize, field, json);
    }
    return list + "]";
}

}  // namespace

std::string FormatRecordText(const SimDataRecord& record, const std::vector<std::string>& names) {
    std::string text;
    for (const SimDataField* field : Selected(names)) {
        text += std::string(field->name) + " = " + FormatFieldValue(record, *field, false) + "\n";
    }
    return text;
}

std::string FormatRecordJson(const SimDataRecord& record, const std::vector<std::string>& names) {
    std::string json = "{";
    for (const SimDataField* field : Selected(names)) {
        if (json.size() > 1) json += ", ";
        json += "\"" + std::string(field->name) + "\": " + FormatFieldValue(record, *field, true);
    }
    return json + "}\n";
}
