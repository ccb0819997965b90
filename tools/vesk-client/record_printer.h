// The simulator data record printed by field name, decoded through the record's field
// table: as "name = value" lines, or as one JSON object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simdata/sim_data_record.h"

// Every field but the reserved stretches, in the order of the record; or the fields
// `names` names, in that order.
std::string FormatRecordText(const SimDataRecord& record, const std::vector<std::string>& names);
std::string FormatRecordJson(const SimDataRecord& record, const std::vector<std::string>& names);
