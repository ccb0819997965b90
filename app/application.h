// CFSUIPCtoVeskApp: the program's entry into its one window.
#pragma once

#include <string>
#include <vector>

#include "app/address_refresher.h"
#include "app/bridge_parts.h"
#include "platform/ipc_transport.h"
#include "platform/socket_api.h"
#include "platform/status_window.h"

class CFSUIPCtoVeskApp {
  public:
    // Runs the status window modally with the given platform pieces and returns false
    // once it has closed, so that the process ends.
    bool InitInstance(StatusWindow& window, SocketApi& sockets, IpcTransport& transport,
                      AddressRefresher& addresses, BridgeParts& parts);
};

// The whole program on the platform it was built for, with the arguments that follow
// its name (`ignoreCase`: options match in any case, as on Windows). Unknown arguments
// are shown to the user (ShowStartProblem) and nothing starts. Returns the process exit
// code: 0, or 2 for unknown arguments.
int RunFSUIPCtoVesk(const std::vector<std::string>& arguments, bool ignoreCase);
