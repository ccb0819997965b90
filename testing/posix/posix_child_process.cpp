/*
 * Starts programs with posix_spawn, their standard output and error sent through two pipes, and
 * wraps each in a PosixChildProcess whose reader threads drain those pipes with ReadPipe.
 * WaitForExit polls waitpid and keeps the exit code; the signalling methods send nothing once it
 * is kept, since the pid has then been reaped. The destructor kills a running child, stops the
 * readers and only then closes the read ends.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "testing/collecting_child_process.h"

extern char** environ;

namespace {

// Reads what the pipe has, waiting in short steps so that the reader can be abandoned:
// a grandchild that inherited the pipe may keep it open after the child has ended.
std::size_t ReadPipe(int fd, char* buffer, std::size_t size, const std::atomic<bool>& abandoned) {
    // Polling 100 ms at a time lets the reader notice `abandoned` within that time even if the
    // pipe never ends.
    while (!abandoned.load()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR) return 0;
        if (polled <= 0) continue;
        const ssize_t got = read(fd, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        // read gives 0 at the pipe's end, once every writer has closed it, and a negative result
        // ends reading too.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    return 0;
}

class PosixChildProcess final : public CollectingChildProcess {
  public:
    PosixChildProcess(pid_t pid, int outFd, int errFd)
        : m_pid(pid), m_outFd(outFd), m_errFd(errFd) {
        StartReaders(std::bind_front(ReadPipe, outFd), std::bind_front(ReadPipe, errFd));
    }

    ~PosixChildProcess() override {
        if (!m_exitCode) Kill();
        StopReaders();
        close(m_outFd);
        close(m_errFd);
    }

    std::optional<int> WaitForExit(int timeoutMs) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_exitCode) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                // A child ended by a signal gets 128 plus its number, e.g. 137 after SIGKILL (9).
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (done < 0 && errno != EINTR) {
                m_exitCode = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_exitCode;
    }

    void Kill() override {
        if (m_exitCode) return;
        kill(m_pid, SIGKILL);
        // Reaps the child so that its exit code is kept and later calls send nothing.
        WaitForExit(60000);
    }

    bool Suspend() override { return !m_exitCode && kill(m_pid, SIGSTOP) == 0; }
    bool Resume() override { return !m_exitCode && kill(m_pid, SIGCONT) == 0; }

    void Terminate() override {
        // Does not wait; WaitForExit collects the exit.
        if (!m_exitCode) kill(m_pid, SIGTERM);
    }

    bool HangUp() override { return !m_exitCode && kill(m_pid, SIGHUP) == 0; }

    int Id() const override { return static_cast<int>(m_pid); }

  private:
    pid_t m_pid;
    int m_outFd;
    int m_errFd;
    std::optional<int> m_exitCode;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildOptions& options, std::string* error) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these ends out of other programs; the dup2 actions give the child its
    // own copies on descriptors 1 and 2 without that flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return nullptr;
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool overridden = false;
        for (const auto& [name, value] : options.environment) {
            // Matching on the name plus "=" means an override for X drops "X=1" but keeps "XY=1";
            // the override itself is appended below.
            overridden = overridden || text.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!overridden) environment.push_back(text);
    }
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);

    std::vector<char*> argv;
    std::string program = options.program;
    argv.push_back(program.data());
    // Copies, since argv needs writable char pointers; they outlive the spawn call.
    std::vector<std::string> arguments = options.arguments;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    pid_t pid = 0;
    // posix_spawn searches no PATH, so program must be a path; it returns its error number rather
    // than setting errno.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must close, or the readers would never see the pipes end after the
    // child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        *error = program + ": " + std::strerror(spawned);
        close(outPipe[0]);
        close(errPipe[0]);
        return nullptr;
    }
    return std::make_unique<PosixChildProcess>(pid, outPipe[0], errPipe[0]);
}

std::string ThisExecutableDirectory() {
    char path[4096];
    const ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    if (got <= 0) return ".";
    // readlink does not end its text with a null, so the string is built from the returned length.
    std::string text(path, static_cast<std::size_t>(got));
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

void SetProcessEnvironment(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

std::string ExecutableFileName(const std::string& name) {
    return name;
}
