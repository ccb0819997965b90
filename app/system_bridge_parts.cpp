#include "app/bridge_parts.h"
#include "net/client_count.h"
#include "net/listener.h"
#include "simdata/poll_cycle.h"
#include "simdata/sim_data.h"

void SystemBridgeParts::ResetSimData() { ::ResetSimData(); }

void SystemBridgeParts::InitMcpRecords() {}

bool SystemBridgeParts::StartSocketServe() { return ::StartSocketServe(m_sockets); }

int SystemBridgeParts::ClientCount() { return g_clientCount.load(); }

bool SystemBridgeParts::PollSimulator() { return ::PollSimulator(); }

// Nothing can be pending before the autopilot path exists: connected means done.
bool SystemBridgeParts::WriteBackAutopilot() { return true; }

void SystemBridgeParts::StopSocketServe() { ::StopSocketServe(m_sockets); }
