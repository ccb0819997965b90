// fsuipc-tool capture FILE [--seconds N]: the bridge's read batch, read through FSUIPC
// every 50 ms with the bridge's own session code, appended to FILE frame by frame (see
// tools/common/capture_file.h). Runs beside a bridge without disturbing it: its session
// is one more client of FSUIPC's.
// fsuipc-tool capture-info FILE: what a capture holds.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ipc_transport.h"

struct CaptureOptions {
    std::string path;
    double seconds = 0;  // 0: until stopped
};

// Parses "FILE [--seconds N]". False with a reason in *error.
bool ParseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions* options,
                         std::string* error);

// Captures until the time is up or `stopRequested` says so, showing its progress on
// `out` (a line rewritten in place) and ending with a summary line. A lost simulator is
// recorded as a gap, and the capture goes on once it answers again. Every frame is
// written through to the file, so that an interrupted capture keeps what it took.
// Returns 0, or 1 when FILE cannot be written.
int RunCapture(const CaptureOptions& options, IpcTransport& transport, std::ostream& out,
               std::ostream& err, const std::function<bool()>& stopRequested);

// Prints a capture's summary and its reads. 0; 1 when FILE cannot be read or is not a
// capture of this version.
int RunCaptureInfo(const std::string& path, std::ostream& out, std::ostream& err);
