// The status window on Linux: on a terminal, a small view of the status text redrawn in
// place (Enter, Esc or q = Exit); without one, each change of the text printed as one
// line. SIGINT, SIGTERM and SIGHUP end it through the normal shutdown as well.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/status_window.h"
#include "platform/stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait without looking at the stop request, in case a signal arrives just
// before a wait begins.
constexpr int kLongestWaitMs = 200;

// Puts the terminal into single-key mode without echo while it lives.
class RawTerminal {
  public:
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios raw = m_saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        m_active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (m_active) tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

  private:
    termios m_saved{};
    bool m_active = false;
};

class TerminalStatusWindow final : public StatusWindow {
  public:
    TerminalStatusWindow()
        : m_interactive(isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0),
          m_watchInput(true) {}

    void RunModal(StatusWindowEvents& events) override {
        std::optional<RawTerminal> rawTerminal;
        if (m_interactive) {
            rawTerminal.emplace();
            Draw();
        }
        events.OnInitDialog();
        while (!StopWasRequested() && !ExitKeyPressed(WaitMs())) {
            if (m_timerId != 0 && Clock::now() >= m_nextTick) {
                events.OnTimer();
                // After a long tick the next one comes at once, but only one.
                m_nextTick += m_period;
                if (m_nextTick < Clock::now()) m_nextTick = Clock::now();
            }
        }
        events.OnDestroy();
        if (m_interactive) std::printf("\n");
        std::fflush(stdout);
    }

    void SetIcons() override {}

    std::uintptr_t StartTimer(std::uint32_t periodMs) override {
        m_period = std::chrono::milliseconds(periodMs);
        m_nextTick = Clock::now() + m_period;
        m_timerId = 1;
        return m_timerId;
    }

    void StopTimer(std::uintptr_t id) override {
        if (id == m_timerId) m_timerId = 0;
    }

    void SetStatusText(const std::string& text) override {
        if (text == m_text) return;
        m_text = text;
        if (m_interactive) {
            Draw();
        } else {
            std::printf("%s\n", OneLine(text).c_str());
            std::fflush(stdout);
        }
    }

  private:
    // The status text's lines joined by " | ".
    static std::string OneLine(const std::string& text) {
        std::string line;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (end > start) {
                if (!line.empty()) line += " | ";
                line += text.substr(start, end - start);
            }
            start = end + 1;
        }
        return line;
    }

    void Draw() {
        // Clear the screen, then the window: a title, the text, the button.
        std::printf("\x1b[H\x1b[2J FSUIPCtoVesk\n\n");
        std::size_t start = 0;
        while (start <= m_text.size()) {
            const std::size_t end = std::min(m_text.find('\n', start), m_text.size());
            std::printf("   %s\n", m_text.substr(start, end - start).c_str());
            start = end + 1;
        }
        std::printf("\n   [ Exit ]  (Enter, Esc or q)\n");
        std::fflush(stdout);
    }

    // Rounded up: a wait cut down to 0 ms would spin through the last part of every tick.
    int WaitMs() const {
        if (m_timerId == 0) return kLongestWaitMs;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_nextTick - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, kLongestWaitMs));
    }

    // Waits up to `waitMs` for input; true when it holds Enter, Esc or q. Without a
    // terminal the input is read too (a q line ends the program) until it ends.
    bool ExitKeyPressed(int waitMs) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, m_watchInput ? 1 : 0, waitMs);
        if (ready <= 0 || (input.revents & (POLLIN | POLLHUP)) == 0) return false;
        char keys[64];
        const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
        if (got <= 0) {
            m_watchInput = false;  // end of input: from now on only the signals end it
            return false;
        }
        if (got == 1 && keys[0] == '\x1b') return true;  // Esc alone, not an arrow key
        for (ssize_t i = 0; i < got; ++i) {
            if (keys[i] == 'q' || (m_interactive && (keys[i] == '\n' || keys[i] == '\r'))) {
                return true;
            }
        }
        return false;
    }

    const bool m_interactive;
    bool m_watchInput;
    std::string m_text;
    std::uintptr_t m_timerId = 0;
    Clock::duration m_period{};
    Clock::time_point m_nextTick{};
};

}  // namespace

std::unique_ptr<StatusWindow> MakeSystemStatusWindow() {
    return std::make_unique<TerminalStatusWindow>();
}

void ShowStartProblem(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}
