// fsuipc-tool: reads and writes FSUIPC offsets through CFSUIPC.
//   fsuipc-tool read OFFSET SIZE      prints the bytes in hex, in memory order
//   fsuipc-tool write OFFSET HEXBYTES
//   fsuipc-tool capture FILE [--seconds N]   (see capture_command.h)
//   fsuipc-tool capture-info FILE
// On failure it prints the error's name (e.g. IpcNoWindow) and exits non-zero.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ipc_transport.h"

inline constexpr int kToolUsageError = 2;
inline constexpr int kToolIpcError = 1;

// Runs one command line (without the program name). Returns the exit code. A capture
// ends early once `stopRequested` returns true.
int RunFsuipcTool(
    const std::vector<std::string>& arguments, IpcTransport& transport, std::ostream& out,
    std::ostream& err, const std::function<bool()>& stopRequested = [] { return false; });
