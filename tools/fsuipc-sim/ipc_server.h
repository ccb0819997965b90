// The partner's side of the IPC seam, used by the simulator substitute: a "window" of a
// given class that answers the registered message "FsasmLib:IPC" by opening the request
// area the message names and handing it to the handler.
//
// Threads: an IpcServer is used by the thread that opened it; the handler runs there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class IpcServer {
  public:
    // Carries out one request area and returns the message's result (1 = done).
    using AreaHandler = std::function<std::int64_t(std::span<std::uint8_t> area)>;

    virtual ~IpcServer() = default;

    // Waits at most `waitMs` milliseconds for messages and answers those that arrived.
    // Answers 0, without calling the handler, for another message number or an area
    // that cannot be opened. Returns early when a signal interrupts the wait.
    virtual void ServeFor(std::uint32_t waitMs) = 0;
};

// Opens a window of class `className` that hands areas to `handler`.
// Success: the server, reachable by clients once this returns. Failure: nullptr and
// a one-line reason in *error (for example another server already holds the class).
std::unique_ptr<IpcServer> OpenIpcServer(const std::string& className,
                                         IpcServer::AreaHandler handler, std::string* error);
