// Looking at another process's status window from outside, as a user would: its text,
// its Exit button, and a message box it shows. Used by the integration tests on Windows,
// where the bridge has no console.
//
// Threads: any.
#pragma once

#include <optional>
#include <string>

// Whether this platform can look at another process's window.
bool StatusWindowProbeSupported();

// The text of control 1000 of the top-level dialog captioned `caption` that belongs to
// process `processId` (0: any process); nothing when there is no such window.
std::optional<std::string> ReadStatusWindowText(const std::string& caption, int processId = 0);

// Presses the Exit button (control 1) of that dialog; also closes a message box. False
// when there is no window.
bool PressStatusWindowExit(const std::string& caption, int processId = 0);

// The message of a message box captioned `caption` that process `processId` shows;
// nothing when it shows none.
std::optional<std::string> ReadMessageBoxText(const std::string& caption, int processId);
