// Starting and watching other programs: used by the integration tests, the benchmarks
// and the load generators, never by the bridge itself.
//
// Threads: a ChildProcess is used by one thread; it runs two reader threads of its own
// that collect the child's standard output and standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions {
    std::string program;  // a path
    std::vector<std::string> arguments;
    // Set in the child's environment on top of this process's own.
    std::vector<std::pair<std::string, std::string>> environment;
    // The child's current directory; empty: this process's.
    std::string workingDirectory{};
};

class ChildProcess {
  public:
    // Starts the program. Failure: nullptr and a reason in *error.
    static std::unique_ptr<ChildProcess> Start(const ChildOptions& options, std::string* error);

    // Kills the child if it still runs and waits for it.
    virtual ~ChildProcess() = default;

    // The next line of standard output, without its line end. False when none came
    // within `timeoutMs` or the output has ended.
    virtual bool ReadLine(std::string* line, int timeoutMs) = 0;

    // Waits for the child to end. Its exit code, or nothing after `timeoutMs`.
    virtual std::optional<int> WaitForExit(int timeoutMs) = 0;

    // Ends the child at once (SIGKILL, TerminateProcess) and waits for it.
    virtual void Kill() = 0;

    // Stops and continues the child (SIGSTOP, SIGCONT). False where not supported.
    virtual bool Suspend() = 0;
    virtual bool Resume() = 0;

    // Asks the child to end (SIGTERM; on Windows the same as Kill).
    virtual void Terminate() = 0;

    // Hangs the child up as a closed terminal does (SIGHUP). False where not supported.
    virtual bool HangUp() = 0;

    // Waits until the child's output and error output have ended (after its exit).
    // False after `timeoutMs`.
    virtual bool WaitForOutputEnd(int timeoutMs) = 0;

    // Standard output not yet taken by ReadLine, and all of standard error, so far.
    virtual std::string UnreadOutput() = 0;
    virtual std::string ErrorOutput() = 0;

    virtual int Id() const = 0;
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    std::string output;
    std::string errorOutput;
};

// Runs a program to its end (killed after `timeoutMs`) and collects its output.
ChildResult RunChild(const ChildOptions& options, int timeoutMs);

// Sets a variable of this process's environment; programs started later inherit it.
void SetProcessEnvironment(const std::string& name, const std::string& value);

// The directory holding this process's executable, without a trailing separator.
std::string ThisExecutableDirectory();

// `name` as an executable file name of this platform ("fsuipc-sim" or "fsuipc-sim.exe").
std::string ExecutableFileName(const std::string& name);
