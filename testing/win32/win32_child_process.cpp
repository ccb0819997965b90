/*
 * Implements ChildProcess on Windows. Start builds a quoted command line, creates one pipe for the
 * child's standard output and one for its standard error, starts the program with a few retries,
 * and hands the read ends to Win32ChildProcess. That object feeds both pipes to the
 * CollectingChildProcess readers through ReadPipe and records the exit code once WaitForExit sees
 * the process end. On destruction it kills the child if it is still running, stops the readers and
 * closes every handle. Environment overrides are set on this process itself, so they remain after
 * Start returns.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

#include "testing/collecting_child_process.h"

namespace {

// One argument quoted so that the C runtime's parser gives it back unchanged.
std::string QuoteArgument(const std::string& argument) {
    // An argument without space, tab or quote passes as it is; an empty one is quoted, or it would
    // vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    // Backslashes are held back until the next character shows whether they come before a quote,
    // which changes how the runtime reads them.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1, so each stays literal and the quote is
        // escaped: one backslash and a quote become three backslashes and a quote.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

// Reads what the pipe has, looking in short steps so that the reader can be abandoned:
// under Wine a pipe may stay open after the child it belonged to was terminated.
std::size_t ReadPipe(HANDLE pipe, char* buffer, std::size_t size,
                     const std::atomic<bool>& abandoned) {
    while (!abandoned.load()) {
        DWORD available = 0;
        // A failed peek means the pipe is broken, which this function reports as end of output by
        // returning 0.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return 0;  // ended
        if (available == 0) {
            Sleep(10);
            continue;
        }
        DWORD got = 0;
        // Reads no more than the pipe already holds, so ReadFile returns at once, and never more
        // than the buffer takes.
        const DWORD wanted = available < size ? available : static_cast<DWORD>(size);
        if (!ReadFile(pipe, buffer, wanted, &got, nullptr)) return 0;
        return got;
    }
    // When abandoned, it returns 0, the same as for an ended pipe.
    return 0;
}

class Win32ChildProcess final : public CollectingChildProcess {
  public:
    Win32ChildProcess(PROCESS_INFORMATION info, HANDLE outRead, HANDLE errRead)
        : m_info(info), m_outRead(outRead), m_errRead(errRead) {
        // bind_front fixes each pipe handle as the first argument; the readers supply buffer, size
        // and abandoned flag.
        StartReaders(std::bind_front(ReadPipe, outRead), std::bind_front(ReadPipe, errRead));
    }

    ~Win32ChildProcess() override {
        // Kills only when no exit code was recorded, and stops the readers before closing the pipe
        // handles they read from.
        if (!m_exitCode) Kill();
        StopReaders();
        CloseHandle(m_outRead);
        CloseHandle(m_errRead);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }

    std::optional<int> WaitForExit(int timeoutMs) override {
        if (m_exitCode) return m_exitCode;
        // On timeout or failure, m_exitCode stays unset, so a later call waits again.
        if (WaitForSingleObject(m_info.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        // Recorded, so later calls, Kill and the destructor do not wait on the process again.
        m_exitCode = static_cast<int>(code);
        return m_exitCode;
    }

    void Kill() override {
        if (m_exitCode) return;
        // Then waits up to 60 s for the exit code to be recorded, so the destructor does not kill
        // a second time.
        TerminateProcess(m_info.hProcess, 137);
        WaitForExit(60000);
    }

    // Suspend, Resume and HangUp report false here; Terminate is the same as Kill.
    bool Suspend() override { return false; }
    bool Resume() override { return false; }
    void Terminate() override { Kill(); }
    bool HangUp() override { return false; }

    int Id() const override { return static_cast<int>(m_info.dwProcessId); }

  private:
    PROCESS_INFORMATION m_info;
    HANDLE m_outRead;
    HANDLE m_errRead;
    std::optional<int> m_exitCode;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildOptions& options, std::string* error) {
    // Inheritable, so the started child can receive the write ends as its standard output and
    // error.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inheritable, 0)) {
        *error = "cannot create a pipe";
        return nullptr;
    }
    if (!CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        *error = "cannot create a pipe";
        return nullptr;
    }
    // The read ends are kept out of the child, which gets only the write ends.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::string commandLine = QuoteArgument(options.program);
    for (const std::string& argument : options.arguments)
        commandLine += " " + QuoteArgument(argument);

    // Windows passes this process's environment on; the overrides become part of it.
    for (const auto& [name, value] : options.environment) SetProcessEnvironment(name, value);

    // The child's standard input is this process's own; its output and error go into the two
    // pipes.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // Wine now and then refuses a start with ERROR_INTERNAL_ERROR just after another of
    // its processes ended (seen in a test run); the start is repeated a few times then.
    BOOL created = FALSE;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) Sleep(200);
        created = CreateProcessA(
            options.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
            options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), &startup,
            &info);
        // Any result other than ERROR_INTERNAL_ERROR, success included, ends the loop: at most
        // three attempts, 200 ms apart.
        startError = created ? 0 : GetLastError();
        if (startError != ERROR_INTERNAL_ERROR) break;
    }
    // This process drops its write ends whether or not the start worked, so once the child's
    // copies close, the peek in ReadPipe fails and the readers end.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!created) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        *error = options.program + ": cannot start (error " + std::to_string(startError) + ")";
        return nullptr;
    }
    return std::make_unique<Win32ChildProcess>(info, outRead, errRead);
}

std::string ThisExecutableDirectory() {
    char path[MAX_PATH];
    // With a null module this is the running executable's path; got is the number of characters
    // copied into path.
    const DWORD got = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, got);
    const std::size_t slash = text.find_last_of("\\/");
    // Either separator counts; with none, the current directory "." is returned.
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

void SetProcessEnvironment(const std::string& name, const std::string& value) {
    // Changes this process's environment, which every child started later inherits.
    SetEnvironmentVariableA(name.c_str(), value.c_str());
}

std::string ExecutableFileName(const std::string& name) {
    return name + ".exe";
}
