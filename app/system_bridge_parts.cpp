/*
 * Forwards each BridgeParts call to the bridge's global functions and state, so the status dialog
 * reaches them through an interface that tests can replace.
 */
#include "app/bridge_parts.h"
#include "autopilot/mcp_state.h"
#include "autopilot/write_back.h"
#include "net/listener.h"
#include "net/service_state.h"
#include "simdata/poll_cycle.h"
#include "simdata/sim_data.h"

void SystemBridgeParts::ResetSimData() {
    ::ResetSimData();
}

void SystemBridgeParts::InitMcpRecords() {
    ::InitMcpRecords();
}

bool SystemBridgeParts::StartSocketServe() {
    // The service gets the clock and session limit given at construction; the socket layer is
    // passed separately.
    ServiceSettings settings;
    settings.clock = m_clock;
    settings.maxSessions = m_maxSessions;
    return ::StartSocketServe(m_sockets, std::move(settings));
}

int SystemBridgeParts::ClientCount() {
    return g_clientCount.load();
}

ListenerReport SystemBridgeParts::Listener() {
    return CurrentListenerReport();
}

bool SystemBridgeParts::PollSimulator() {
    return ::PollSimulator();
}

bool SystemBridgeParts::WriteBackAutopilot() {
    return ::WriteBackAutopilot();
}

void SystemBridgeParts::StopSocketServe() {
    ::StopSocketServe(m_sockets);
}
