// The number of connected clients: raised and lowered by the client sessions, read by
// the status window's tick.
#pragma once

#include <atomic>

extern std::atomic<int> g_clientCount;
