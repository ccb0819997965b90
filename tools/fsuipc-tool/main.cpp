/*
 * Runs fsuipc-tool on the process's arguments, the system IPC transport and the standard streams,
 * and ends a capture when a stop signal arrives.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/ipc_transport.h"
#include "platform/stop_signal.h"
#include "tools/fsuipc-tool/tool_command.h"

int main(int argc, char** argv) {
    InstallStopSignalHandlers();  // Ctrl+C ends a capture with a whole file
    const std::unique_ptr<IpcTransport> transport = MakeSystemIpcTransport();
    return RunFsuipcTool(std::vector<std::string>(argv + 1, argv + argc), *transport, std::cout,
                         std::cerr, StopWasRequested);
}
