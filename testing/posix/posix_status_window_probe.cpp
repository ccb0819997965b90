#include "testing/status_window_probe.h"

// The Linux status window is a terminal view; tests read its output lines instead.
bool StatusWindowProbeSupported() {
    return false;
}

std::optional<std::string> ReadStatusWindowText(const std::string&, int) {
    return std::nullopt;
}

bool PressStatusWindowExit(const std::string&, int) {
    return false;
}

std::optional<std::string> ReadMessageBoxText(const std::string&, int) {
    return std::nullopt;
}
