/*
 * Runs the doctor's checks in a fixed order and gathers their results into one report. The checks
 * pass state forward through locals captured by reference: the first check fills the address the
 * connection uses, and the answer check fills the record that the simulator check reads.
 */
#include "tools/vesk-client/doctor.h"

#include <functional>
#include <utility>

#include "net/ipv4_address.h"
#include "tools/vesk-client/doctor_checks.h"

DoctorReport RunDoctor(SocketApi& sockets, const DoctorSettings& settings) {
    std::uint32_t address = 0;
    VeskConnection connection(sockets);
    SimDataRecord record{};
    const std::pair<const char*, std::function<CheckResult()>> checks[] = {
        {"address", [&] { return CheckAddress(sockets, settings.host, &address); }},
        {"connection",
         [&] { return CheckConnection(sockets, connection, address, settings.port); }},
        {"answer", [&] { return CheckFirstAnswer(sockets, connection, settings.port, &record); }},
        {"simulator", [&] { return CheckSimulatorLink(record); }},
        {"flow", [&] { return CheckFlow(connection, settings.seconds); }},
        {"fmc-data", [&] { return CheckFmcData(connection); }},
    };
    DoctorReport report;
    report.target = settings.host.empty() ? Ipv4Text(kLoopbackAddress) : settings.host;
    report.port = settings.port;
    bool failed = false;
    // Once a check does not pass, each later one gets a default result that carries only its name
    // and is never run, so no check reads state that an earlier one left unset.
    for (const auto& [name, run] : checks) {
        CheckResult result = failed ? CheckResult{} : run();
        result.name = name;
        failed = failed || result.verdict != Verdict::kPassed;
        report.checks.push_back(std::move(result));
    }
    return report;
}
