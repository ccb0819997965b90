#include <iostream>
#include <string>
#include <vector>

#include "platform/ipc_transport.h"
#include "tools/fsuipc-tool/tool_command.h"

int main(int argc, char** argv) {
    const std::unique_ptr<IpcTransport> transport = MakeSystemIpcTransport();
    return RunFsuipcTool(std::vector<std::string>(argv + 1, argv + argc), *transport, std::cout,
                         std::cerr);
}
