// Checks 1 and 2: the bridge's address, and a TCP connection to it.
#include "net/ipv4_address.h"
#include "tools/vesk-client/doctor_checks.h"

namespace {

// The shared hint on where to read the simulator PC's address, appended to the advice of several
// failures.
constexpr const char* kWindowShowsAddress =
    "the bridge's window shows the simulator PC's address (\"Clients connect to ...\"); "
    "`ipconfig` on that PC lists it as \"IPv4 Address\"";

const char* ResultWord(ConnectResult result) {
    switch (result) {
        case ConnectResult::kConnected:
            return "connected";
        case ConnectResult::kRefused:
            return "refused";
        case ConnectResult::kTimedOut:
            return "timed out";
        case ConnectResult::kReset:
            return "reset";
        case ConnectResult::kUnreachable:
            return "unreachable";
        case ConnectResult::kFailed:
            return "failed";
    }
    // Reached only for a value outside the listed cases.
    return "?";
}

}  // namespace

std::string SystemText(SocketApi& sockets, int errorCode) {
    std::string text = sockets.ErrorText(errorCode);
    // Trims the line end and full stops from the end of the text. For example, "Access is
    // denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

CheckResult CheckAddress(SocketApi& sockets, const std::string& host, std::uint32_t* address) {
    // An empty host means this PC and resolves to the loopback address without asking the
    // resolver.
    if (host.empty()) {
        *address = kLoopbackAddress;
        return Passed(Ipv4Text(*address) + ", this PC (--host names another)",
                      {TextFigure("address", Ipv4Text(*address))});
    }
    const auto found = sockets.ResolveIpv4Host(host);
    // A failed lookup leaves *address unwritten. RunDoctor stops after this failure, so the zero
    // address is never used.
    if (!found) {
        return Failed("no IPv4 address found for " + host, {TextFigure("host", host)},
                      {"check the name, or give the simulator PC's IPv4 address instead: " +
                       std::string(kWindowShowsAddress)});
    }
    *address = *found;
    const std::string text = Ipv4Text(*found);
    // When the host was already given as the address text, it is shown once; a name is shown as
    // "name is address".
    return Passed(text == host ? text : host + " is " + text,
                  {TextFigure("host", host), TextFigure("address", text)});
}

CheckResult CheckConnection(SocketApi& sockets, VeskConnection& connection, std::uint32_t address,
                            std::uint16_t port) {
    const auto start = DoctorClock::now();
    const ConnectOutcome outcome = connection.ConnectOnce(address, port, kDoctorConnectTimeoutMs);
    const double milliseconds = MillisecondsSince(start);
    // Starts as failed with the result word, time and error code as figures, so every branch below
    // reports them; only kConnected switches the verdict to passed.
    CheckResult check = Failed(
        "",
        {TextFigure("result", ResultWord(outcome.result)),
         NumberFigure("milliseconds", milliseconds), NumberFigure("errorCode", outcome.errorCode)},
        {});
    // Common fragments for the summaries: the target, and the time taken, shown to one decimal
    // place.
    const std::string where = "port " + std::to_string(port) + " at " + Ipv4Text(address);
    const std::string after = " after " + Fixed(milliseconds, 1) + " ms";
    // Each connect outcome gets its own summary and advice. Refused means something answered with
    // a rejection, while timed out means nothing answered at all, so they point to different
    // causes.
    switch (outcome.result) {
        case ConnectResult::kConnected:
            check.verdict = Verdict::kPassed;
            check.summary = "connected to " + where + " in " + Fixed(milliseconds, 1) + " ms";
            break;
        case ConnectResult::kRefused:
            check.summary = "refused" + after + ": nothing listens on " + where;
            check.advice = {
                "start FSUIPCtoVesk on the simulator PC; if it runs, its window says when clients "
                "cannot connect",
                "if the window shows no such line, a firewall rejects the connection: allow "
                "FSUIPCtoVesk.exe (or inbound TCP port " +
                    std::to_string(port) + ") in Windows Defender Firewall"};
            break;
        case ConnectResult::kTimedOut:
            check.summary = "timed out" + after + ": no answer from " + where;
            check.advice = {
                "check the address: " + std::string(kWindowShowsAddress),
                "both PCs must be on the same network and subnet",
                "Windows drops connections from a network it classes as \"Public\": make the "
                "cockpit's network \"Private\", or allow FSUIPCtoVesk.exe for public networks",
                "a firewall on the way may drop port " + std::to_string(port)};
            break;
        case ConnectResult::kReset:
            check.summary = "reset" + after + " while connecting to " + where;
            check.advice = {
                "a firewall or security program between the PCs ends the connection: "
                "allow TCP port " +
                std::to_string(port) + " there"};
            break;
        case ConnectResult::kUnreachable:
            check.summary = "unreachable" + after + ": this PC finds no way to " +
                            Ipv4Text(address) + " (" + SystemText(sockets, outcome.errorCode) + ")";
            check.advice = {
                "this PC is on another network or subnet than that address, or the "
                "address is wrong: " +
                std::string(kWindowShowsAddress)};
            break;
        case ConnectResult::kFailed:
            check.summary = "failed" + after + ": " + SystemText(sockets, outcome.errorCode) +
                            " (error " + std::to_string(outcome.errorCode) + ")";
            check.advice = {"the system's text above says why; check this PC's network"};
            break;
    }
    return check;
}
