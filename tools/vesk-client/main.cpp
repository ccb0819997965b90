/*
 * Entry point of vesk-client. It starts the socket layer and runs RunVeskClient with the arguments
 * after the program name and the standard streams. It then cleans up the socket layer and returns
 * the run's exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/socket_api.h"
#include "platform/stop_signal.h"
#include "tools/vesk-client/client_cli.h"

int main(int argc, char** argv) {
    InstallStopSignalHandlers();
    const std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    int error = 0;
    if (!sockets->Startup(&error)) {
        std::cerr << "vesk-client: the socket layer did not start (" << error << ")\n";
        return 1;
    }
    // The continue callback turns false once a stop signal has been caught by the handlers
    // installed above.
    const int code = RunVeskClient(std::vector<std::string>(argv + 1, argv + argc), *sockets,
                                   std::cout, std::cerr, [] { return !StopWasRequested(); });
    sockets->Cleanup();
    return code;
}
