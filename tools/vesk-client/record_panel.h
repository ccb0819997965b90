// A compact live panel of the record's main values, for vesk-client record --watch.
#pragma once

#include <string>

#include "simdata/sim_data_record.h"

std::string FormatRecordPanel(const SimDataRecord& record);
