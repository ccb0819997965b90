/*
 * Reads the bridge's status from outside: Lines splits text on either separator, ParseBridgeStatus
 * accepts two or three lines whose first ends in the client count, and WaitForStatus feeds it the
 * dialog text or each output line until the predicate holds or the deadline passes.
 */
#include "testing/bridge_status.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/status_window_probe.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Each find gives npos when that separator is absent, so the smaller result is the nearer
        // separator; e.g. "3 client(s) connected. | FSUIPC connected" yields two lines.
        std::size_t end = std::min(text.find("\n\n", start), text.find(" | ", start));
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        // At the text's end neither separator matches, so start moves past the size and the loop
        // stops.
        start = end + (text.compare(end, 3, " | ") == 0 ? 3 : 2);
    }
    return lines;
}

}  // namespace

std::optional<BridgeStatus> ParseBridgeStatus(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    const std::string counted = " client(s) connected.";
    if (lines.size() < 2 || lines.size() > 3 || !lines[0].ends_with(counted)) return std::nullopt;
    BridgeStatus status;
    // The count must fill all the text before the suffix: "12 client(s) connected." gives 12,
    // while "12a client(s) connected." fails.
    const char* end = lines[0].data() + lines[0].size() - counted.size();
    const std::from_chars_result count = std::from_chars(lines[0].data(), end, status.clients);
    if (count.ec != std::errc() || count.ptr != end) return std::nullopt;
    status.link = lines[1];
    if (lines.size() == 3) status.clientsLine = lines[2];
    return status;
}

bool WaitForStatus(ChildProcess& bridge, const std::function<bool(const BridgeStatus&)>& wanted,
                   int timeoutMs, std::string* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    seen->clear();
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (StatusWindowProbeSupported()) {
            text = ReadStatusWindowText("FSUIPCtoVesk", bridge.Id()).value_or("");
            *seen = text;
        } else if (bridge.ReadLine(&text, 100)) {
            *seen += text + "\n";
        } else {
            // No line came within 100 ms, so the loop goes back to check the deadline.
            continue;
        }
        const std::optional<BridgeStatus> status = ParseBridgeStatus(text);
        if (status && wanted(*status)) return true;
        // The dialog read returns at once, so this pause spaces the reads; ReadLine has already
        // waited.
        if (StatusWindowProbeSupported())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
