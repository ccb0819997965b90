// The intake of autopilot command records received by the client sessions.
#pragma once

#include <cstdint>
#include <span>

#include "autopilot/mcp_record.h"

// Checks `record` against `checkValue` and, when they match, merges it into g_mcpWrite
// under g_mcpLock: its change flags are ORed in, its fourteen doubles and fifteen
// switches replace the pending ones; its tag and bytes 139 to 143 are not copied.
// True when applied; false when dropped (nothing changes, nothing is reported).
// Any thread.
bool AcceptMcpCommand(std::span<const std::uint8_t, kMcpRecordBytes> record,
                      std::uint32_t checkValue);
