#include "app/status_text.h"

#include <cstdio>

std::string ComposeStatusText(int clientCount, bool fsuipcConnected) {
    char first[64];
    std::snprintf(first, sizeof first, "%d client(s) connected.", clientCount);
    return std::string(first) +
           (fsuipcConnected ? "\n\nFSUIPC connected" : "\n\nWaiting for FSUIPC connection");
}
