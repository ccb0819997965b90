// The checks of vesk-client doctor, in the order it runs them. Each reads only: none sends
// an autopilot record or stores a blob. The result's name is the caller's to set.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/socket_api.h"
#include "simdata/sim_data_record.h"
#include "tools/vesk-client/doctor_report.h"
#include "tools/vesk-client/vesk_connection.h"

// A connect on a working network takes milliseconds; this leaves room for a Windows
// system that tries again after a refusal, and for a slow Wi-Fi link.
inline constexpr int kDoctorConnectTimeoutMs = 5000;
// The bridge answers a first request at once: a second is plenty, and no other program
// that holds the port is mistaken for a slow bridge.
inline constexpr int kDoctorFirstAnswerTimeoutMs = 1000;
// Later answers wait up to 100 ms for a newer record, plus the network's delay.
inline constexpr int kDoctorAnswerTimeoutMs = 3000;

using DoctorClock = std::chrono::steady_clock;

inline double MillisecondsSince(DoctorClock::time_point start) {
    return std::chrono::duration<double, std::milli>(DoctorClock::now() - start).count();
}

// A check's result; the caller names it.
inline CheckResult Passed(std::string summary, std::vector<Figure> figures = {}) {
    CheckResult check;
    check.verdict = Verdict::kPassed;
    check.summary = std::move(summary);
    check.figures = std::move(figures);
    return check;
}
inline CheckResult Failed(std::string summary, std::vector<Figure> figures,
                          std::vector<std::string> advice) {
    CheckResult check;
    check.verdict = Verdict::kFailed;
    check.summary = std::move(summary);
    check.figures = std::move(figures);
    check.advice = std::move(advice);
    return check;
}

// The system's text for a socket error, without the full stop and line end Windows ends
// it with.
std::string SystemText(SocketApi& sockets, int errorCode);

// 1. `host` (empty: this PC) as an IPv4 address, into *address.
CheckResult CheckAddress(SocketApi& sockets, const std::string& host, std::uint32_t* address);
// 2. A TCP connection to `port` there.
CheckResult CheckConnection(SocketApi& sockets, VeskConnection& connection, std::uint32_t address,
                            std::uint16_t port);
// 3. The first answer to "rSIMDATA30" is a whole record, into *record.
CheckResult CheckFirstAnswer(SocketApi& sockets, VeskConnection& connection, std::uint16_t port,
                             SimDataRecord* record);
// 4. The record shows that the bridge has polled the simulator.
CheckResult CheckSimulatorLink(const SimDataRecord& record);
// 5. Records asked for in a loop for `seconds`.
CheckResult CheckFlow(VeskConnection& connection, double seconds);
// 6. The stored FMC data blob: whether there is one, its length and tag.
CheckResult CheckFmcData(VeskConnection& connection);
