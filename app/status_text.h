// The status window's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/listener.h"

// "%d client(s) connected." then, after an empty line, "FSUIPC connected" or
// "Waiting for FSUIPC connection"; then, after another empty line, `clientsLine` when
// it is not empty.
std::string ComposeStatusText(int clientCount, bool fsuipcConnected,
                              const std::string& clientsLine = "");

// The line about clients. While the listener listens: where clients on other PCs connect,
// naming at most the first three of `addresses` (this PC's, as NetworkAddresses reads
// them; nothing: not known), or, with none, that only clients on this PC can. Otherwise
// why clients cannot connect, with `errorText`, the socket layer's text for the report's
// error code; empty while the service does not run.
std::string ClientsLine(const ListenerReport& report, const std::string& errorText,
                        const std::optional<std::vector<std::uint32_t>>& addresses);

// The text of a window whose socket layer could not start.
std::string SocketLayerFailedText(const std::string& errorText);
