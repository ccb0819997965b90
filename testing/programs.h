// The project's programs started as real processes, for tests and benchmarks alike: where
// they are, a private rendezvous directory for each run, and waiting for what they print.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"

// The path of one of the project's programs, e.g. ProgramPath("fsuipc-sim"): beside the
// running executable.
std::string ProgramPath(const std::string& name);

// A new empty directory only this user can use; removed with everything in it.
class PrivateDirectory {
  public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// Points this process and the programs it starts at a fresh rendezvous directory, so
// that a substitute running elsewhere is never reached.
class IsolatedIpc {
  public:
    IsolatedIpc();
    const PrivateDirectory& Directory() const { return m_directory; }

  private:
    PrivateDirectory m_directory;
};

// Starts one of the project's programs, in `workingDirectory` when it is not empty;
// nullptr with *error set when it cannot.
std::unique_ptr<ChildProcess> LaunchProgram(const std::string& name,
                                            const std::vector<std::string>& arguments,
                                            const std::string& workingDirectory,
                                            std::string* error);

// Starts fsuipc-sim with `arguments` and waits up to `timeoutMs` for its "ready";
// nullptr with *error set when it does not come.
std::unique_ptr<ChildProcess> LaunchSubstitute(const std::vector<std::string>& arguments,
                                               int timeoutMs, std::string* error);
// The same for a substitute started as `options` say (another build's, or through a
// wrapper such as `ip netns exec`).
std::unique_ptr<ChildProcess> LaunchSubstitute(const ChildOptions& options, int timeoutMs,
                                               std::string* error);

// Reads the child's output lines until one equals `expected`. False when none did within
// `timeoutMs`; *seen then holds the lines that came.
bool WaitForLine(ChildProcess& child, const std::string& expected, int timeoutMs,
                 std::string* seen);

// Text as Windows programs write it ("\r\n"), with "\n" line ends.
std::string WithUnixLineEnds(std::string text);
