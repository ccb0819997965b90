// Describing the fields of a fixed-layout record, so that tools and tests can read and
// write them by name. Each record defines its fields once, in a list
// F(name, element type, element count, offset), from which its struct, the compile-time
// check of its offsets and its table of RecordFieldInfo are all made.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "wire/record_field_types.h"

// One element, or an array of them.
template <typename Element, std::size_t Count>
using RecordField = std::conditional_t<Count == 1, Element, Element[Count]>;

// How a field's elements are read.
enum class FieldKind { kF64, kI32, kU32, kI16, kU8, kText };

struct RecordFieldInfo {
    std::string_view name;
    std::uint32_t offset;
    FieldKind kind;
    std::uint32_t count;        // elements
    std::uint32_t elementSize;  // bytes per element
};

template <typename Element>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<Element, LeF64>)
        return FieldKind::kF64;
    else if constexpr (std::is_same_v<Element, LeI32>)
        return FieldKind::kI32;
    else if constexpr (std::is_same_v<Element, LeU32>)
        return FieldKind::kU32;
    else if constexpr (std::is_same_v<Element, LeI16>)
        return FieldKind::kI16;
    else if constexpr (std::is_same_v<Element, std::uint8_t>)
        return FieldKind::kU8;
    else
        return FieldKind::kText;
}

// A table row for one field of a field list.
#define FSV_FIELD_INFO_ROW(name, type, count, offset) \
    RecordFieldInfo{#name, (offset), KindOf<type>(), (count), sizeof(type)},

// Whether a table covers a record of `size` bytes without gaps or overlaps.
template <typename Table>
constexpr bool FieldsTileRecord(const Table& fields, std::uint32_t size) {
    std::uint32_t next = 0;
    for (const RecordFieldInfo& field : fields) {
        if (field.offset != next) return false;
        next += field.count * field.elementSize;
    }
    return next == size;
}

// The field of `fields` called `name`, or nullptr.
inline const RecordFieldInfo* FindField(std::span<const RecordFieldInfo> fields,
                                        std::string_view name) {
    for (const RecordFieldInfo& field : fields) {
        if (field.name == name) return &field;
    }
    return nullptr;
}
