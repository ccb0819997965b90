// The pending autopilot write record and its lock. Sessions merge accepted records into
// it; the window's thread writes what is pending into the simulator and resets it.
#pragma once

#include <mutex>

#include "autopilot/mcp_record.h"

// The pending write record; nothing is pending while it holds the idle values.
extern McpWriteRecord g_mcpWrite;

// Its change-flag word: the union of the flags of every record accepted since the last
// successful write-back.
extern LeU32& g_mcpFlags;

// Guards g_mcpWrite, its flags included, after start-up.
extern std::mutex g_mcpLock;

// Puts g_mcpWrite into the idle state with n1Pct and mach 0.0. Once, at start-up,
// before any client can connect: no lock.
void InitMcpRecords();

// Puts g_mcpWrite back into the idle state, keeping n1Pct and mach. The caller holds
// g_mcpLock.
void ResetMcpWrite();
