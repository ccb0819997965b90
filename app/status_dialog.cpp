#include "app/status_dialog.h"

#include "app/status_text.h"
#include "fsuipc/ipc_error.h"
#include "fsuipc/session_globals.h"
#include "log/log_message.h"

CFSUIPCtoVeskDlg::CFSUIPCtoVeskDlg(StatusWindow& window, SocketApi& sockets,
                                   IpcTransport& transport, AddressRefresher& addresses,
                                   BridgeParts& parts)
    : m_window(window),
      m_sockets(sockets),
      m_transport(transport),
      m_addresses(addresses),
      m_parts(parts) {}

bool CFSUIPCtoVeskDlg::OnInitDialog() {
    m_window.SetIcons();
    m_parts.ResetSimData();
    m_parts.InitMcpRecords();

    int socketError = 0;
    if (!m_sockets.Startup(&socketError)) {
        // No session, no listener, no timer: the window stays open and idle, and says so.
        LogMessage("ERROR: WSA Startup failed. Error Code : %d", socketError);
        m_window.SetStatusText(SocketLayerFailedText(m_sockets.ErrorText(socketError)));
        return false;
    }

    m_fsuipc = std::make_unique<CFSUIPC>(m_transport);
    g_fsuipc = m_fsuipc.get();  // opened by the first tick's poll

    // Its first read is done by the first tick as a rule; until then the line about
    // clients names no address.
    if (!m_addresses.Start()) LogMessage("Failed to create the address refresher thread!");
    if (m_parts.StartSocketServe()) {
        LogMessage("Create SocketServe thread OK!\n");
    } else {
        LogMessage("Failed to create SocketServe thread!\n");
    }

    m_timerId = m_window.StartTimer(kTickPeriodMs);
    return true;
}

void CFSUIPCtoVeskDlg::OnTimer() {
    // The count is read before the poll: a client that connects meanwhile shows next tick.
    const int clients = m_parts.ClientCount();
    const ListenerReport listener = m_parts.Listener();
    const bool connected = m_parts.PollSimulator() && m_parts.WriteBackAutopilot();
    if (connected != m_connected) LogLinkChange(connected);
    const std::string errorText =
        listener.errorCode != 0 ? m_sockets.ErrorText(listener.errorCode) : "";
    m_window.SetStatusText(ComposeStatusText(
        clients, connected, ClientsLine(listener, errorText, m_addresses.Latest())));
}

void CFSUIPCtoVeskDlg::LogLinkChange(bool connected) {
    m_connected = connected;
    if (connected) {
        LogMessage("FSUIPC: connected");
    } else {
        LogMessage("FSUIPC: connection lost (%s)", IpcErrorName(m_fsuipc->LastError()));
    }
}

void CFSUIPCtoVeskDlg::OnDestroy() {
    if (m_timerId != 0) m_window.StopTimer(m_timerId);
    m_timerId = 0;
    m_parts.StopSocketServe();
    m_addresses.Stop();
    m_sockets.Cleanup();
    // Closes the FSUIPC session. Nothing uses the pointer after this, and it is not
    // left pointing at a deleted object.
    m_fsuipc.reset();
    g_fsuipc = nullptr;
}
