/*
 * Runs every field group's reset and conversion in a fixed order. The conversion order matters
 * because instruments read stored position results and engines read control flags from the same
 * record. The resets only write defaults and run the header last.
 */
#include "simdata/field_groups.h"

void ResetFieldGroups(SimDataRecord& record) {
    ResetPositionFields(record);
    ResetInstrumentFields(record);
    ResetControlFields(record);
    ResetEngineFields(record);
    ResetRadioFields(record);
    ResetAutopilotFields(record);
    ResetHeaderFields(record);
}

void ConvertFieldGroups(const RawValues& raw, std::int64_t utcSeconds, SimDataRecord& record) {
    ConvertHeaderFields(raw, record);
    ConvertPositionFields(raw, utcSeconds, record);
    ConvertInstrumentFields(raw, record);
    ConvertControlFields(raw, record);
    ConvertEngineFields(raw, record);
    ConvertRadioFields(raw, record);
    ConvertAutopilotFields(raw, record);
}
