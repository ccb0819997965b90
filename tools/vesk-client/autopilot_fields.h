// Building autopilot command records by field name, as clients do.
#pragma once

#include <string_view>

#include "autopilot/mcp_record.h"

// Applies "NAME=VALUE": a double field takes a number (nan and inf included), a switch
// 0 to 255; a field with a change-flag bit also sets that bit. "changeFlags=N" ORs N into
// the flags. False for an unknown name, a value that does not parse, or a field that
// cannot be set (the tag, the reserved tail).
bool SetMcpField(std::string_view assignment, McpRecord* record);
