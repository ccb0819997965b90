// vesk-client doctor: a checklist of the way from this PC to the bridge and on to the
// simulator, for people setting up a cockpit. It changes nothing: it sends no autopilot
// record and stores no blob.
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket_api.h"
#include "tools/vesk-client/doctor_report.h"

struct DoctorSettings {
    std::string host;  // a name or an address; empty: this PC
    std::uint16_t port = 0;
    double seconds = 5;  // how long the flow of records is watched
};

// Runs the checks in order; a check that fails leaves those after it not run.
DoctorReport RunDoctor(SocketApi& sockets, const DoctorSettings& settings);
