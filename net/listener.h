// The listener: accepts the clients' TCP connections on port 5193 on a thread of its
// own, the SocketServe thread, and runs each session on a thread of its own.
//
// Threads: StartSocketServe and StopSocketServe on the window's thread.
#pragma once

#include <thread>

#include <cstddef>

#include "net/service_settings.h"
#include "net/service_state.h"
#include "platform/socket_api.h"
#include "wire/vesk_port.h"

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
    kNoSessionThread,   // a thread for a client could not start; each new client tries again
    kClientLimit,       // as many clients are connected as are served at once
};

struct ListenerReport {
    ListenerState state = ListenerState::kStopped;
    int errorCode = 0;            // the socket layer's, for the states that name one
    std::size_t clientLimit = 0;  // kClientLimit: the most clients served at once
};

// What the listener is doing now. After a failure to open the port it tries again every
// few seconds, for as long as the service runs. Any thread.
ListenerReport CurrentListenerReport();

// The session threads the listener holds: running, or ended and not yet joined (the
// listener joins an ended one within a few looks). 0 while it does not serve. Any thread.
std::size_t SessionThreadsHeld();

// Starts the SocketServe thread. False when the service runs already or the thread
// cannot start. `sockets` must outlive the service; `settings` are the bridge's own
// unless a test changes them.
bool StartSocketServe(SocketApi& sockets, ServiceSettings settings = {});

// Stops the service: the listening socket is shut down (the listener then closes it),
// the sessions' connections are released, and the call returns once the listener and
// every session have ended.
// Does nothing while the service does not run.
void StopSocketServe(SocketApi& sockets);
