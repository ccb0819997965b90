// What the benchmarks that run real processes share: a private rendezvous directory and
// the programs started in it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"

// A rendezvous directory of the benchmark's own (so that a substitute running elsewhere
// is left alone), set for this process and what it starts; removed at the end.
class PrivateRendezvous {
public:
    PrivateRendezvous();
    ~PrivateRendezvous();
    PrivateRendezvous(const PrivateRendezvous&) = delete;
    PrivateRendezvous& operator=(const PrivateRendezvous&) = delete;

private:
    std::filesystem::path m_directory;
};

// One of the project's programs from the benchmark's own directory; nullptr when it did
// not start.
std::unique_ptr<ChildProcess> StartProgram(const std::string& name, const std::vector<std::string>& arguments);

// fsuipc-sim, once it said "ready"; nullptr otherwise.
std::unique_ptr<ChildProcess> StartSubstitute(const std::vector<std::string>& arguments);
