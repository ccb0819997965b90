/*
 * Puts the bridge's process-wide globals back to their starting values between tests, taking each
 * group's lock while resetting what it guards, and builds stored blobs and reads their bytes back.
 */
#include "tests/support/bridge_state.h"

#include <mutex>

#include "autopilot/mcp_state.h"
#include "fsuipc/session_globals.h"
#include "log/log_message.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "simdata/sim_data.h"

void ResetBridgeState() {
    g_serverRunning = false;
    g_clientCount = 0;
    {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        g_fmcData = FramedBlob::Empty({});
        g_flightPlan = FramedBlob::Empty({});
    }
    {
        std::lock_guard<std::mutex> hold(g_simDataLock);
        g_simData = SimDataRecord{};
        g_simDataSeq = 0;
    }
    ResetSimData();
    {
        std::lock_guard<std::mutex> hold(g_mcpLock);
        g_mcpWrite = McpWriteRecord{};
        // Runs under g_mcpLock, right after the write record is cleared.
        InitMcpRecords();
    }
    g_fsuipc = nullptr;
    g_fsuipcOpen = false;
    g_areaNameCounter = 0;
    g_logEnabled = false;
}

// Frames the blob as Le32 of the byte count, then the bytes, then the tag's bytes, in that order.
std::shared_ptr<const FramedBlob> StoredBlobOf(const Bytes& bytes, BlobTag tag) {
    return std::make_shared<const FramedBlob>(Join(
        {Le32(static_cast<std::uint32_t>(bytes.size())), bytes, Bytes(tag.begin(), tag.end())}));
}

Bytes BytesOf(const FramedBlob& blob) {
    return Bytes(blob.Bytes().begin(), blob.Bytes().end());
}
