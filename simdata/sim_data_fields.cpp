#include "simdata/sim_data_record.h"

#include <array>

namespace {

template <typename Element>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<Element, LeF64>) return FieldKind::kF64;
    else if constexpr (std::is_same_v<Element, LeF32>) return FieldKind::kF32;
    else if constexpr (std::is_same_v<Element, LeI32>) return FieldKind::kI32;
    else if constexpr (std::is_same_v<Element, LeU32>) return FieldKind::kU32;
    else if constexpr (std::is_same_v<Element, LeI16>) return FieldKind::kI16;
    else if constexpr (std::is_same_v<Element, std::uint8_t>) return FieldKind::kU8;
    else return FieldKind::kText;
}

#define FSV_TABLE_ROW(name, type, count, offset) \
    SimDataField{#name, (offset), KindOf<type>(), (count), sizeof(type)},
constexpr auto kFields = std::to_array<SimDataField>({FSV_SIM_DATA_FIELDS(FSV_TABLE_ROW)});
#undef FSV_TABLE_ROW

// The table covers the record without gaps or overlaps.
constexpr bool FieldsTileTheRecord() {
    std::uint32_t next = 0;
    for (const SimDataField& field : kFields) {
        if (field.offset != next) return false;
        next += field.count * field.elementSize;
    }
    return next == kSimDataRecordBytes;
}
static_assert(FieldsTileTheRecord());

}  // namespace

std::span<const SimDataField> SimDataFields() { return kFields; }

const SimDataField* FindSimDataField(std::string_view name) {
    for (const SimDataField& field : kFields) {
        if (field.name == name) return &field;
    }
    return nullptr;
}
