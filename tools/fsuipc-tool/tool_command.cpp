/*
 * Carries out one fsuipc-tool command line. capture and capture-info go to capture_command. read
 * and write open a CFSUIPC session, queue a single request, exchange it with Process and, for a
 * read, print the bytes.
 */
#include "tools/fsuipc-tool/tool_command.h"

#include <cstdint>
#include <optional>

#include "fsuipc/cfsuipc.h"
#include "tools/common/hex_bytes.h"
#include "tools/fsuipc-tool/capture_command.h"
#include "wire/request_area.h"

namespace {

constexpr const char* kUsage =
    "usage: fsuipc-tool read OFFSET SIZE\n"
    "       fsuipc-tool write OFFSET HEXBYTES\n"
    "       fsuipc-tool capture FILE [--seconds N]\n"
    "       fsuipc-tool capture-info FILE\n";

// Prints the name of the session's last error and returns the IPC exit code.
int Fail(const CFSUIPC& session, std::ostream& err) {
    err << IpcErrorName(session.LastError()) << "\n";
    return kToolIpcError;
}

}  // namespace

int RunFsuipcTool(const std::vector<std::string>& arguments, IpcTransport& transport,
                  std::ostream& out, std::ostream& err,
                  const std::function<bool()>& stopRequested) {
    if (!arguments.empty() && arguments[0] == "capture") {
        CaptureOptions options;
        std::string error;
        // The command word is dropped, so the capture parser sees only FILE and its options.
        if (!ParseCaptureOptions({arguments.begin() + 1, arguments.end()}, &options, &error)) {
            err << error << "\n" << kUsage;
            return kToolUsageError;
        }
        return RunCapture(options, transport, out, err, stopRequested);
    }
    if (arguments.size() == 2 && arguments[0] == "capture-info") {
        return RunCaptureInfo(arguments[1], out, err);
    }
    const bool isRead = arguments.size() == 3 && arguments[0] == "read";
    const bool isWrite = arguments.size() == 3 && arguments[0] == "write";
    const std::optional<std::uint32_t> offset =
        arguments.size() == 3 ? ParseNumber(arguments[1]) : std::nullopt;
    std::optional<std::uint32_t> size;
    std::optional<std::vector<std::uint8_t>> data;
    if (isRead) size = ParseNumber(arguments[2]);
    if (isWrite) data = HexToBytes(arguments[2]);
    // A read needs a size above 0 and a write needs at least one byte; anything else, including a
    // wrong word count, is a usage error.
    if (!offset || (isRead && (!size || *size == 0)) || (isWrite && (!data || data->empty())) ||
        (!isRead && !isWrite)) {
        err << kUsage;
        return kToolUsageError;
    }

    CFSUIPC session(transport);
    if (!session.Open()) return Fail(session, err);
    std::vector<std::uint8_t> reply;
    if (isRead) {
        // A size the area cannot hold fails with IpcAreaFull; nothing is allocated for it.
        if (*size > request_area::kUsableBytes) {
            session.Read(*offset, *size, nullptr);
            return Fail(session, err);
        }
        // reply must outlive Process, since its bytes are printed only after the exchange.
        reply.resize(*size);
        if (!session.Read(*offset, *size, reply.data())) return Fail(session, err);
    } else if (!session.Write(*offset, static_cast<std::uint32_t>(data->size()), data->data())) {
        return Fail(session, err);
    }
    // The queued read or write is exchanged here, and a failure is reported through Fail like the
    // others.
    if (!session.Process()) return Fail(session, err);
    if (isRead) out << BytesToHex(reply) << "\n";
    return 0;
}
