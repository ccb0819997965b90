// The status window's text.
#pragma once

#include <string>

// "%d client(s) connected." then, after an empty line, "FSUIPC connected" or
// "Waiting for FSUIPC connection".
std::string ComposeStatusText(int clientCount, bool fsuipcConnected);
