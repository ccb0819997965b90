// The seam to the system's sockets (Windows Sockets 2 or BSD sockets).
//
// Threads: Startup and Cleanup on the window's thread, before and after every other
// use; the other operations from any thread.
#pragma once

#include <memory>

class SocketApi {
public:
    virtual ~SocketApi() = default;

    // Starts the socket layer (Windows Sockets 2.2; nothing to do on Linux).
    // Success: true. Failure: false and the layer's error code in *errorCode.
    virtual bool Startup(int* errorCode) = 0;

    // Shuts the socket layer down. Called once at shutdown, also after a failed Startup.
    virtual void Cleanup() = 0;
};

std::unique_ptr<SocketApi> MakeSystemSocketApi();
