// CFSUIPCtoVeskDlg: the status window's logic. It owns the order of start-up and
// shutdown and the 50 ms tick that polls the simulator, writes autopilot settings back
// and rewrites the status text.
//
// Threads: every handler runs on the window's thread. The address refresher, which the
// dialog starts at start-up and stops at shutdown, reads on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "app/address_refresher.h"
#include "app/bridge_parts.h"
#include "fsuipc/cfsuipc.h"
#include "platform/ipc_transport.h"
#include "platform/socket_api.h"
#include "platform/status_window.h"

class CFSUIPCtoVeskDlg final : public StatusWindowEvents {
  public:
    static constexpr std::uint32_t kTickPeriodMs = 50;

    // The window, socket layer, transport, refresher and parts must outlive the dialog.
    CFSUIPCtoVeskDlg(StatusWindow& window, SocketApi& sockets, IpcTransport& transport,
                     AddressRefresher& addresses, BridgeParts& parts);

    bool OnInitDialog() override;
    void OnTimer() override;
    void OnDestroy() override;

  private:
    // With the log on, a line when the link to FSUIPC is made or lost.
    void LogLinkChange(bool connected);

    StatusWindow& m_window;  // the window, its status text control and its timer
    std::uintptr_t m_timerId = 0;
    SocketApi& m_sockets;
    IpcTransport& m_transport;
    // This PC's addresses, for the line that says where clients connect.
    AddressRefresher& m_addresses;
    BridgeParts& m_parts;
    // The FSUIPC session behind g_fsuipc, from start-up to shutdown.
    std::unique_ptr<CFSUIPC> m_fsuipc;
    bool m_connected = false;  // the link as the last tick found it
};
