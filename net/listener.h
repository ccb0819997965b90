// The listener: accepts the clients' TCP connections on port 5193 on a thread of its
// own, the SocketServe thread, and runs each session on a thread of its own.
//
// Threads: StartSocketServe and StopSocketServe on the window's thread.
#pragma once

#include <thread>

#include "net/service_state.h"
#include "net/session_threads.h"
#include "wire/vesk_port.h"
#include "platform/socket_api.h"

// The SocketServe thread; not joinable while there is none.
extern std::thread g_listenerThread;

// What the listener is doing, as the status window tells the user.
enum class ListenerState {
    kStopped,           // the service does not run
    kStarting,          // its thread runs, but it does not listen yet
    kListening,         // clients can connect
    kSocketFailed,      // no socket could be made (error code)
    kPortInUse,         // another program holds the port (error code)
    kBindFailed,        // the port cannot be bound for another reason (error code)
    kListenFailed,      // listening failed (error code)
    kNoListenerThread,  // the SocketServe thread could not start
    kNoSessionThread,   // a session thread could not start: no further client is accepted
};

struct ListenerReport {
    ListenerState state = ListenerState::kStopped;
    int errorCode = 0;  // the socket layer's, for the states that name one
};

// What the listener is doing now. After a failure to open the port it tries again every
// few seconds, for as long as the service runs. Any thread.
ListenerReport CurrentListenerReport();

// Starts the SocketServe thread. False when the service runs already or the thread
// cannot start. `sockets` must outlive the service; `startSession` starts the session
// threads (tests substitute one that fails).
bool StartSocketServe(SocketApi& sockets, ThreadStarter startSession = StartSystemThread);

// Stops the service: the listening socket is shut down (the listener then closes it),
// the sessions' connections are released, and the call returns once the listener and
// every session have ended.
// Does nothing while the service does not run.
void StopSocketServe(SocketApi& sockets);
