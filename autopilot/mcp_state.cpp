/*
 * Owns the single pending record; both resets overwrite it wholesale from the idle record.
 */
#include "autopilot/mcp_state.h"

McpWriteRecord g_mcpWrite{};
// A reference into the record's own field, so each whole-record assignment replaces the flags too.
LeU32& g_mcpFlags = g_mcpWrite.changeFlags;
std::mutex g_mcpLock;

void ResetMcpWrite() {
    McpWriteRecord idle = IdleMcpRecord();
    idle.n1Pct = g_mcpWrite.n1Pct;
    idle.mach = g_mcpWrite.mach;
    g_mcpWrite = idle;
}

void InitMcpRecords() {
    g_mcpWrite = IdleMcpRecord();
}
