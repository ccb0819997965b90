// The status window's text.
#pragma once

#include <string>

#include "net/listener.h"

// "%d client(s) connected." then, after an empty line, "FSUIPC connected" or
// "Waiting for FSUIPC connection"; then, after another empty line, `clientsLine` when
// it is not empty.
std::string ComposeStatusText(int clientCount, bool fsuipcConnected,
                              const std::string& clientsLine = "");

// The line that tells the user why clients cannot connect; empty while the listener
// listens. `errorText` is the socket layer's text for the report's error code.
std::string ClientsCannotConnectLine(const ListenerReport& report, const std::string& errorText);

// The text of a window whose socket layer could not start.
std::string SocketLayerFailedText(const std::string& errorText);
