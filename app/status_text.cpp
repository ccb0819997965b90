/*
 * Builds the status window's text from plain values. ComposeStatusText joins the client count, the
 * link state and the clients line. ClientsLine picks that line from the listener state, using
 * ClientsConnectLine for the addresses and InBrackets for the system's error text.
 */
#include "app/status_text.h"

#include <algorithm>
#include <cstdio>

#include "net/ipv4_address.h"
#include "wire/vesk_port.h"

namespace {

// A system's error text as the end of a sentence: without its own line end and stop.
std::string InBrackets(std::string text) {
    // Trims trailing stops, line ends and spaces: "Access denied.\r\n" becomes " (Access denied)",
    // and text that trims to nothing adds nothing.
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? "" : " (" + text + ")";
}

// Three addresses at most: the line stays short enough to read at a glance.
constexpr std::size_t kAddressesShown = 3;

std::string ClientsConnectLine(const std::optional<std::vector<std::uint32_t>>& addresses) {
    const std::string port = ", port " + std::to_string(kListenPort) + ".";
    // No read has succeeded yet, so no address is named.
    if (!addresses) return "Clients connect to this PC's network address" + port;
    if (addresses->empty())
        return "Only clients on this PC can connect (no network): 127.0.0.1" + port;
    // With five addresses A to E, shown is 3 and the loop gives "A, B or C". With two it gives "A
    // or B", and with one just A.
    const std::size_t shown = std::min(addresses->size(), kAddressesShown);
    std::string line = "Clients connect to " + Ipv4Text((*addresses)[0]);
    for (std::size_t i = 1; i < shown; ++i) {
        line += (i + 1 == shown ? " or " : ", ") + Ipv4Text((*addresses)[i]);
    }
    return line + port;
}

}  // namespace

std::string ComposeStatusText(int clientCount, bool fsuipcConnected,
                              const std::string& clientsLine) {
    char first[64];
    // 64 bytes hold this sentence for any int.
    std::snprintf(first, sizeof first, "%d client(s) connected.", clientCount);
    std::string text = std::string(first) + (fsuipcConnected ? "\n\nFSUIPC connected"
                                                             : "\n\nWaiting for FSUIPC connection");
    // An empty clients line, as while the service is stopped, leaves only the first two parts of
    // the text.
    if (!clientsLine.empty()) text += "\n\n" + clientsLine;
    return text;
}

std::string ClientsLine(const ListenerReport& report, const std::string& errorText,
                        const std::optional<std::vector<std::uint32_t>>& addresses) {
    const std::string port = "TCP port " + std::to_string(kListenPort);
    switch (report.state) {
        case ListenerState::kStopped:
            return "";
        case ListenerState::kListening:
            return ClientsConnectLine(addresses);
        case ListenerState::kStarting:
            return "Clients cannot connect yet: the bridge is opening " + port + ".";
        case ListenerState::kPortInUse:
            return "Clients cannot connect: " + port + " is in use by another program.";
        case ListenerState::kSocketFailed:
        case ListenerState::kBindFailed:
        case ListenerState::kListenFailed:
            return "Clients cannot connect: " + port + " cannot be opened" + InBrackets(errorText) +
                   ".";
        case ListenerState::kNoListenerThread:
            return "Clients cannot connect: the bridge could not start its listener.";
        case ListenerState::kNoSessionThread:
            return "Clients cannot connect: the bridge cannot start a thread for a client (it "
                   "tries again with each one).";
        case ListenerState::kClientLimit:
            return "Clients cannot connect: " + std::to_string(report.clientLimit) +
                   " clients are connected, the most the bridge serves at once.";
    }
    // Reached only for a state value that no case names.
    return "";
}

// Uses InBrackets like the clients line, so the error text ends the sentence the same way.
std::string SocketLayerFailedText(const std::string& errorText) {
    return "Clients cannot connect and FSUIPC is not polled: the network layer could not "
           "start" +
           InBrackets(errorText) + ".";
}
