/*
 * Starts the project's programs as child processes from the directory of the running executable,
 * and gives each test run its own temporary directory. PrivateDirectory makes a new owner-only
 * directory and removes it with its contents when destroyed. IsolatedIpc holds one and sets
 * FSUIPC_IPC_DIR to it in this process's environment, so programs started afterwards see that
 * directory. LaunchSubstitute accepts fsuipc-sim only once its first output line is "ready", and
 * WaitForLine scans later lines against a single deadline.
 */
#include "testing/programs.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

std::string ProgramPath(const std::string& name) {
    // ThisExecutableDirectory and ExecutableFileName are platform functions; the Windows one
    // appends ".exe" to the name.
    return ThisExecutableDirectory() + "/" + ExecutableFileName(name);
}

PrivateDirectory::PrivateDirectory() {
    // Shared by every instance, so two directories made in the same process within one clock tick
    // still get different names.
    static std::atomic<unsigned> made{0};
    std::random_device entropy;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Tries again with a new name (made++ changes it each time) until create_directory reports
    // that it made one; it does not when the name already exists.
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("fsv-test-" + std::to_string(entropy()) + "-" +
                                         std::to_string(stamp) + "-" + std::to_string(made++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // Replaces whatever permissions the umask gave with owner read, write and execute
            // only.
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
            m_path = candidate.generic_string();
            return;
        }
    }
}

PrivateDirectory::~PrivateDirectory() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, error);
}

IsolatedIpc::IsolatedIpc() {
    // m_directory is built before this body runs, so the directory already exists when the
    // variable names it.
    SetProcessEnvironment("FSUIPC_IPC_DIR", m_directory.Path());
}

std::unique_ptr<ChildProcess> LaunchProgram(const std::string& name,
                                            const std::vector<std::string>& arguments,
                                            const std::string& workingDirectory,
                                            std::string* error) {
    return ChildProcess::Start({ProgramPath(name), arguments, {}, workingDirectory}, error);
}

std::unique_ptr<ChildProcess> LaunchSubstitute(const std::vector<std::string>& arguments,
                                               int timeoutMs, std::string* error) {
    return LaunchSubstitute({ProgramPath("fsuipc-sim"), arguments, {}}, timeoutMs, error);
}

std::unique_ptr<ChildProcess> LaunchSubstitute(const ChildOptions& options, int timeoutMs,
                                               std::string* error) {
    std::unique_ptr<ChildProcess> sim = ChildProcess::Start(options, error);
    if (!sim) return nullptr;
    std::string line;
    // A failed ReadLine, or a first line other than exactly "ready", rejects the child, which is
    // destroyed when sim goes out of scope.
    if (!sim->ReadLine(&line, timeoutMs) || line != "ready") {
        *error = "fsuipc-sim is not ready: '" + line + "' " + sim->ErrorOutput();
        return nullptr;
    }
    return sim;
}

bool WaitForLine(ChildProcess& child, const std::string& expected, int timeoutMs,
                 std::string* seen) {
    // One deadline covers the whole wait: with timeoutMs 1000 and a line arriving after 300 ms,
    // the next ReadLine gets only about 700 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    seen->clear();
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !child.ReadLine(&line, static_cast<int>(left.count())))
            return false;
        if (line == expected) return true;
        *seen += line + "\n";
    }
}

std::string WithUnixLineEnds(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
    return text;
}
