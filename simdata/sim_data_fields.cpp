/*
 * Builds the field table from the record's field list at compile time, checks it with
 * FieldsTileRecord against the record size, and answers lookups by name.
 */
#include "simdata/sim_data_record.h"

#include <array>

namespace {

constexpr auto kFields = std::to_array<SimDataField>({FSV_SIM_DATA_FIELDS(FSV_FIELD_INFO_ROW)});
static_assert(FieldsTileRecord(kFields, kSimDataRecordBytes));

}  // namespace

std::span<const SimDataField> SimDataFields() {
    return kFields;
}

const SimDataField* FindSimDataField(std::string_view name) {
    return FindField(kFields, name);
}
