// The listener: accepts the clients' TCP connections on port 5193 on a thread of its
// own, the SocketServe thread, and runs each session on a thread of its own.
//
// Threads: StartSocketServe and StopSocketServe on the window's thread.
#pragma once

#include <atomic>
#include <thread>

#include "net/session_threads.h"
#include "net/vesk_port.h"
#include "platform/socket_api.h"

// True while the client service is to run; sessions look at it before each command.
extern std::atomic<bool> g_serverRunning;

// The SocketServe thread; not joinable while there is none.
extern std::thread g_listenerThread;

// Starts the SocketServe thread. False when the service runs already or the thread
// cannot start. `sockets` must outlive the service; `startSession` starts the session
// threads (tests substitute one that fails).
bool StartSocketServe(SocketApi& sockets, ThreadStarter startSession = StartSystemThread);

// Stops the service: the listening socket is shut down (the listener then closes it),
// the sessions' connections are released, and the call returns once the listener and
// every session have ended.
// Does nothing while the service does not run.
void StopSocketServe(SocketApi& sockets);
