// The record's conversion, group by group. Each group has a reset that writes its
// defaults and a step of the poll that converts the cycle's raw values. The steps run
// in the order of the record: header, then position, instruments, controls, engines,
// radios, autopilot.
#pragma once

#include <cstdint>

#include "simdata/raw_values.h"
#include "simdata/sim_data_record.h"

// Header (offsets 0 to 23): empty texts after the reset; "VESK30", the simulator's
// name and "WIN32" after a cycle.
void ResetHeaderFields(SimDataRecord& record);
void ConvertHeaderFields(const RawValues& raw, SimDataRecord& record);

// Position, air data and attitude (24 to 215). The time field comes from the host's
// wall clock, in whole seconds since 1970.
void ResetPositionFields(SimDataRecord& record);
void ConvertPositionFields(const RawValues& raw, std::int64_t utcSeconds, SimDataRecord& record);
// The true heading before it is normalised, which the instruments need and the record
// does not hold.
double TrueHeadingBeforeNormalising(const RawValues& raw);

// Side-by-side flight instruments (216 to 511).
void ResetInstrumentFields(SimDataRecord& record);
// Reads the position group's stored results: it runs after that group.
void ConvertInstrumentFields(const RawValues& raw, SimDataRecord& record);

// Controls, navigation indication and fuel (512 to 903).
void ResetControlFields(SimDataRecord& record);
void ConvertControlFields(const RawValues& raw, SimDataRecord& record);

// Engine instruments (904 to 1591).
void ResetEngineFields(SimDataRecord& record);
// Copies four navigation flags of the controls group: it runs after that group.
void ConvertEngineFields(const RawValues& raw, SimDataRecord& record);

// Radios and navaids (1592 to 1823).
void ResetRadioFields(SimDataRecord& record);
void ConvertRadioFields(const RawValues& raw, SimDataRecord& record);

// Flight director, autopilot and the fixed tail (1824 to 2279).
void ResetAutopilotFields(SimDataRecord& record);
void ConvertAutopilotFields(const RawValues& raw, SimDataRecord& record);

// Every group's reset.
void ResetFieldGroups(SimDataRecord& record);

// Every group's step, in order, on the working copy of a cycle.
void ConvertFieldGroups(const RawValues& raw, std::int64_t utcSeconds, SimDataRecord& record);
