#include "platform/status_window_probe.h"

// The Linux status window is a terminal view; tests read its output lines instead.
bool StatusWindowProbeSupported() { return false; }

std::optional<std::string> ReadStatusWindowText(const std::string&) { return std::nullopt; }

bool PressStatusWindowExit(const std::string&) { return false; }
