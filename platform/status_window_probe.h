// Looking at another process's status window from outside, as a user would: its text,
// and its Exit button. Used by the integration tests on Windows, where the bridge has
// no console.
//
// Threads: any.
#pragma once

#include <optional>
#include <string>

// Whether this platform can look at another process's window.
bool StatusWindowProbeSupported();

// The text of control 1000 of the top-level dialog captioned `caption`; nothing when
// there is no such window.
std::optional<std::string> ReadStatusWindowText(const std::string& caption);

// Presses the Exit button (control 1) of that dialog. False when there is no window.
bool PressStatusWindowExit(const std::string& caption);
