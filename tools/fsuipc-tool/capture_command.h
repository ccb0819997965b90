// fsuipc-tool capture FILE [--seconds N]: the bridge's read batch, read through FSUIPC
// every 50 ms with the bridge's own session code, appended to FILE frame by frame (see
// tools/common/capture_file.h). Runs beside a bridge without disturbing it: its session
// is one more client of FSUIPC's.
// fsuipc-tool capture-info FILE: what a capture holds.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "fsuipc/cfsuipc.h"
#include "platform/ipc_transport.h"
#include "simdata/raw_values.h"
#include "tools/common/capture_file.h"

// A capture's frames as the bridge polls: the poll's read batch through a session, each
// frame stored as its changes against the one before (the first against zeros).
class PollFrames {
  public:
    PollFrames();

    // The reads a capture's header names: the poll's batch, in its order.
    static std::vector<capture::Read> Reads();

    // Reads the batch through the open `session` and appends the frame's event, taken
    // `microseconds` after the previous event, to *event. False, appending nothing, when
    // the exchange failed.
    bool Take(CFSUIPC& session, std::uint64_t microseconds, std::vector<std::uint8_t>* event);

    // After a Take: the frame it read, and the one before it.
    std::span<const std::uint8_t> Frame() const { return m_frame; }
    std::span<const std::uint8_t> FrameBefore() const { return m_before; }

  private:
    RawValues m_raw{};
    std::vector<std::uint8_t> m_before;
    std::vector<std::uint8_t> m_frame;
};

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
