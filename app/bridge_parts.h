// What the status window calls in the other parts of the bridge, at start-up, on each
// tick and at shutdown. The program uses SystemBridgeParts; tests substitute their own
// to check the order of the calls and script their results.
#pragma once

#include <cstddef>

#include "net/listener.h"
#include "platform/socket_api.h"
#include "platform/steady_clock.h"

class BridgeParts {
  public:
    virtual ~BridgeParts() = default;

    // Start-up, in this order.
    virtual void ResetSimData() = 0;
    virtual void InitMcpRecords() = 0;
    // True when the listener thread runs.
    virtual bool StartSocketServe() = 0;

    // The tick.
    virtual int ClientCount() = 0;
    // What the listener is doing: whether clients can connect.
    virtual ListenerReport Listener() = 0;
    virtual bool PollSimulator() = 0;
    virtual bool WriteBackAutopilot() = 0;

    // Shutdown: returns when the listener and every client session have ended.
    virtual void StopSocketServe() = 0;
};

// The bridge's real parts. The client service uses `sockets` and pauses and waits on
// `clock`, both of which must outlive it, and serves at most `maxSessions` clients at once.
class SystemBridgeParts final : public BridgeParts {
  public:
    SystemBridgeParts(SocketApi& sockets, SteadyClock& clock, std::size_t maxSessions)
        : m_sockets(sockets), m_clock(clock), m_maxSessions(maxSessions) {}

    void ResetSimData() override;
    void InitMcpRecords() override;
    bool StartSocketServe() override;
    int ClientCount() override;
    ListenerReport Listener() override;
    bool PollSimulator() override;
    bool WriteBackAutopilot() override;
    void StopSocketServe() override;

  private:
    SocketApi& m_sockets;
    SteadyClock& m_clock;
    const std::size_t m_maxSessions;
};
