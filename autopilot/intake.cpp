/*
 * Accepts a client's autopilot command record once its check value matches, and merges it into the
 * pending write record under g_mcpLock.
 */
#include "autopilot/intake.h"

#include <cstring>

#include "autopilot/check_value.h"
#include "autopilot/mcp_state.h"
#include "wire/little_endian.h"
#include "wire/vesk_protocol.h"

namespace {

// The fourteen doubles, and the fifteen switches.
constexpr std::size_t kValuesFirst = offsetof(McpRecord, cmdAltitudeFt);
// Each range ends where the next field begins: the doubles at changeFlags (8 to 120) and the
// switches at reserved139 (124 to 139). The flag word and bytes 139 to 143 are therefore not
// copied.
constexpr std::size_t kValuesEnd = offsetof(McpRecord, changeFlags);
constexpr std::size_t kFlagsAt = offsetof(McpRecord, changeFlags);
constexpr std::size_t kSwitchesFirst = offsetof(McpRecord, apMaster);
constexpr std::size_t kSwitchesEnd = offsetof(McpRecord, reserved139);

}  // namespace

bool AcceptMcpCommand(std::span<const std::uint8_t, kMcpRecordBytes> record,
                      std::uint32_t checkValue) {
    if (McpCheckValue(record) != checkValue) return false;
    const std::uint32_t flags = le::Load32(record.data() + kFlagsAt);

    std::lock_guard<std::mutex> hold(g_mcpLock);
    g_mcpWrite.tag.Write(vesk_tag::kMcpRecord);
    // ORing keeps flags from earlier records that are still pending until the write-back clears
    // them.
    g_mcpFlags.Set(g_mcpFlags.Get() | flags);
    auto* pending = reinterpret_cast<std::uint8_t*>(&g_mcpWrite);
    std::memcpy(pending + kValuesFirst, record.data() + kValuesFirst, kValuesEnd - kValuesFirst);
    std::memcpy(pending + kSwitchesFirst, record.data() + kSwitchesFirst,
                kSwitchesEnd - kSwitchesFirst);
    return true;
}
