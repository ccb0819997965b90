// The bridge's status text read from outside, by tests and benchmarks: from its dialog
// (the lines apart by "\n\n") or from a line it printed (" | " between the lines).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "testing/child_process.h"

struct BridgeStatus {
    int clients = 0;
    std::string link;         // "FSUIPC connected" or "Waiting for FSUIPC connection"
    std::string clientsLine;  // where clients connect, or why they cannot; may be missing

    bool Linked() const { return link == "FSUIPC connected"; }
    // No line says that clients cannot connect. (A bridge older than the line that says
    // where they connect shows two lines while it listens.)
    bool Listening() const { return !clientsLine.starts_with("Clients cannot connect"); }
    // Clients cannot connect, and not only because the bridge is still opening the port.
    bool TurnsClientsAway() const { return clientsLine.starts_with("Clients cannot connect:"); }
};

// The status that `text` shows; nothing for other text (another program's line, a window
// whose network layer did not start).
std::optional<BridgeStatus> ParseBridgeStatus(const std::string& text);

// Waits until the bridge shows a status for which `wanted` holds, reading its output lines
// (Linux, without a terminal) or its dialog (Windows). False after `timeoutMs`; *seen then
// holds what it showed: the lines that came, or the dialog's last text.
bool WaitForStatus(ChildProcess& bridge, const std::function<bool(const BridgeStatus&)>& wanted,
                   int timeoutMs, std::string* seen);
