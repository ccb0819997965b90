// The client service's program-wide state, shared by the listener, the sessions and the
// status window.
#pragma once

#include <atomic>

// True while the client service is to run: set by StartSocketServe, cleared by
// StopSocketServe. Sessions look at it before each command.
extern std::atomic<bool> g_serverRunning;

// The number of connected clients: raised and lowered by the client sessions, read by
// the status window's tick.
extern std::atomic<int> g_clientCount;
