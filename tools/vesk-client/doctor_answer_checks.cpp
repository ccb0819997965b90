// Checks 3 and 4: the first answer is the bridge's record, and the record shows that the
// bridge has reached the simulator.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/service_settings.h"
#include "tools/vesk-client/doctor_checks.h"
#include "wire/vesk_protocol.h"

namespace {

// Caps how many bytes of a wrong answer are shown. It keeps the summary and figure short even when
// a foreign program sends a lot.
constexpr std::size_t kShownBytes = 32;

// The first bytes as text: printable ASCII as it is, other bytes escaped.
std::string PrintableStart(const std::vector<std::uint8_t>& bytes) {
    // Builds a C-style quoted literal. For the bytes 'A', 0x01 and '\n', the result is the quoted
    // text A\x01\n, and a closing "..." follows the quote only when more than 32 bytes came.
    std::string text = "\"";
    for (std::size_t i = 0; i < std::min(bytes.size(), kShownBytes); ++i) {
        const std::uint8_t byte = bytes[i];
        // Quote and backslash are escaped first; both also lie in the printable range and would
        // otherwise be copied bare, which would make the quoting ambiguous.
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else if (byte == '\r' || byte == '\n') {
            text += byte == '\r' ? "\\r" : "\\n";
        } else {
            char escaped[8];
            // Each such byte becomes a backslash, x and two hex digits, which is five characters
            // plus the terminator and fits the 8-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + (bytes.size() > kShownBytes ? "\"..." : "\"");
}

bool StartsWithRecordTag(const std::vector<std::uint8_t>& bytes) {
    // The answer must be longer than the tag, and the byte right after the tag must be zero. A
    // longer word that merely begins with the tag therefore does not count as the record.
    const std::string_view tag = vesk_tag::kSimData;
    return bytes.size() > tag.size() && std::equal(tag.begin(), tag.end(), bytes.begin()) &&
           bytes[tag.size()] == 0;
}

// Gives the same advice text to every case in which something other than the bridge seems to
// answer on the port.
std::string FindThePortsProgram(std::uint16_t port) {
    return "find the program that holds port " + std::to_string(port) +
           " on the simulator PC: `netstat -ano | findstr :" + std::to_string(port) +
           "` in a command prompt there shows its process id, which Task Manager names; close "
           "it, and start FSUIPCtoVesk";
}

}  // namespace

CheckResult CheckFirstAnswer(SocketApi& sockets, VeskConnection& connection, std::uint16_t port,
                             SimDataRecord* record) {
    const auto start = DoctorClock::now();
    Received answer;
    // Sends the request and reads at most one record's worth of bytes. The short first-answer
    // timeout keeps a silent foreign program from passing for a slow bridge.
    if (connection.SendText(vesk_command::kSimData)) {
        answer = connection.ReceiveUpTo(kSimDataRecordBytes, kDoctorFirstAnswerTimeoutMs);
    } else {
        // When the send fails, nothing is received, so the answer's bytes stay empty and it cannot
        // pass. Its error code still goes into the summary.
        answer.errorCode = sockets.LastSocketError();
    }
    const double milliseconds = MillisecondsSince(start);
    // The check starts out failed with its timing figures; only the passing branch below sets the
    // verdict to passed.
    CheckResult check = Failed("",
                               {NumberFigure("bytes", static_cast<double>(answer.bytes.size())),
                                NumberFigure("milliseconds", milliseconds)},
                               {});
    const std::string askedFor = "\"" + std::string(vesk_command::kSimData) + "\"";
    if (answer.end == ReceiveEnd::kComplete && StartsWithRecordTag(answer.bytes)) {
        // Copies a full record's size, so it relies on a complete receive of kSimDataRecordBytes
        // having delivered that many bytes.
        std::memcpy(record, answer.bytes.data(), kSimDataRecordBytes);
        check.verdict = Verdict::kPassed;
        check.summary = "a whole record (" + std::to_string(kSimDataRecordBytes) + " bytes, \"" +
                        std::string(vesk_tag::kSimData) + "\") in " + Fixed(milliseconds, 1) +
                        " ms";
        return check;
    }
    check.figures.push_back(TextFigure("firstBytes", PrintableStart(answer.bytes)));
    // Any bytes that arrive without forming a whole tagged record take this branch, whatever ended
    // the receive, and point to a program other than the bridge.
    if (!answer.bytes.empty()) {
        check.summary = "another program answers on port " + std::to_string(port) + ": " +
                        std::to_string(answer.bytes.size()) +
                        " bytes that are not the bridge's record, " + "starting " +
                        PrintableStart(answer.bytes);
        check.advice = {FindThePortsProgram(port)};
    } else if (answer.end == ReceiveEnd::kTimedOut) {
        check.summary = "no answer to " + askedFor + " within a second: the program on port " +
                        std::to_string(port) + " is not the bridge";
        check.advice = {FindThePortsProgram(port)};
    } else if (answer.end == ReceiveEnd::kClosed) {
        check.summary = "the connection was closed without an answer: the program on port " +
                        std::to_string(port) + " is not the bridge";
        check.advice = {FindThePortsProgram(port)};
    } else {
        check.summary =
            "the connection broke before an answer (" + SystemText(sockets, answer.errorCode) + ")";
        check.advice = {
            "the bridge resets new connections while it serves the most clients it "
            "takes (" +
                std::to_string(kMaxSessions) +
                "): its window then says so; close the programs that keep connecting",
            "otherwise another program holds the port: " + FindThePortsProgram(port)};
    }
    return check;
}

CheckResult CheckSimulatorLink(const SimDataRecord& record) {
    const std::string_view simulator = record.simulatorName.View();
    const std::string_view platform = record.platformName.View();
    CheckResult check;
    check.figures = {TextFigure("simulatorName", simulator), TextFigure("platformName", platform)};
    // The check passes on platformName alone. An empty simulatorName still passes and is shown as
    // unnamed.
    if (!platform.empty()) {
        check.verdict = Verdict::kPassed;
        check.summary = "the bridge has polled the simulator: " +
                        (simulator.empty() ? std::string("one that FSUIPC does not name")
                                           : std::string(simulator));
        return check;
    }
    check.verdict = Verdict::kFailed;
    check.summary =
        "the bridge waits for the simulator: its record is as before the first poll "
        "(platformName empty)";
    check.advice = {"start the simulator, with FSUIPC installed; the bridge connects by itself",
                    "if it runs, run the bridge at the simulator's privilege level: both "
                    "normally, or both as administrator"};
    return check;
}
