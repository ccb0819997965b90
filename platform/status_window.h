// The seam to the program's one window: a small modal status window with a text and
// an Exit button, a periodic tick, and the application icon.
//
// Implementations: win32 (a modal dialog from the program's resources), posix (a view
// of the same text in the terminal, or one printed line per change without a terminal),
// headless (tests).
//
// Threads: RunModal runs on the thread that calls it, and every handler of
// StatusWindowEvents runs there. The other operations may be called only from within
// those handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class StatusWindowEvents {
  public:
    virtual ~StatusWindowEvents() = default;

    // The window exists. Returns false when start-up failed; the window then stays open,
    // idle, until the user closes it.
    virtual bool OnInitDialog() = 0;

    // One tick of the timer started with StartTimer.
    virtual void OnTimer() = 0;

    // The window is being destroyed: after this no handler runs again.
    virtual void OnDestroy() = 0;
};

class StatusWindow {
  public:
    virtual ~StatusWindow() = default;

    // Shows the window, calls OnInitDialog, then runs until the user ends it (Exit,
    // Enter, Escape, the close box; on Linux also q, SIGINT, SIGTERM and SIGHUP), calls
    // OnDestroy and returns.
    virtual void RunModal(StatusWindowEvents& events) = 0;

    // Sets the application icon as the window's big icon, then as its small one.
    virtual void SetIcons() = 0;

    // Starts a timer that calls OnTimer every `periodMs` on the window's thread. A tick
    // that runs long delays the next one; missed ticks are not caught up in a burst.
    // Success: a non-zero id. Failure: 0.
    virtual std::uintptr_t StartTimer(std::uint32_t periodMs) = 0;

    // Stops the timer `id`: no tick runs after this returns.
    virtual void StopTimer(std::uintptr_t id) = 0;

    // Replaces the status text. Lines are separated by "\n".
    virtual void SetStatusText(const std::string& text) = 0;
};

// The window of the platform the program was built for.
std::unique_ptr<StatusWindow> MakeSystemStatusWindow();

// Tells the user why the program does not start, before any window exists: a message
// box on Windows, a line on standard error on Linux. Returns once it has been shown (on
// Windows, once the user has closed the box).
void ShowStartProblem(const std::string& text);
