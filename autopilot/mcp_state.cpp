#include "autopilot/mcp_state.h"

McpWriteRecord g_mcpWrite{};
LeU32& g_mcpFlags = g_mcpWrite.changeFlags;
std::mutex g_mcpLock;

void ResetMcpWrite() {
    McpWriteRecord& w = g_mcpWrite;
    w.tag.Write("VESK20");
    w.tag.chars[7] = '\0';
    w.cmdAltitudeFt.Set(-1.0);
    w.cmdVertSpeedFpm.Set(-1.0);
    w.cmdSpeed.Set(-1.0);
    w.cmdHeadingDeg.Set(-1.0);
    w.reservedValue1.Set(-1.0);
    w.reservedValue2.Set(0.0);
    w.reservedValue3.Set(0.0);
    w.speedKt.Set(0.0);
    w.altitudeFt.Set(0.0);
    w.vertSpeedFpm.Set(0.0);
    w.headingDeg.Set(0.0);
    w.courseDeg.Set(0.0);
    w.changeFlags.Set(0);
    for (std::uint8_t* switchByte :
         {&w.apMaster, &w.atArm, &w.fdOn, &w.speedHold, &w.n1Hold, &w.machHold, &w.altHold,
          &w.vsHold, &w.reservedSwitch1, &w.hdgHold, &w.reservedSwitch2, &w.navHold, &w.appHold,
          &w.reservedSwitch3, &w.reservedSwitch4}) {
        *switchByte = 0;
    }
    SetAll(w.reserved139, 0);
}

void InitMcpRecords() {
    ResetMcpWrite();
    g_mcpWrite.n1Pct.Set(0.0);
    g_mcpWrite.mach.Set(0.0);
}
