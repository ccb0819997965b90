// A client session's connection, shared between the session that owns it and the
// listener, which may have to release it at the stop while the session is blocked.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/socket_api.h"

class SessionConnection {
public:
    SessionConnection(SocketApi& sockets, SocketHandle socket) : m_sockets(sockets), m_socket(socket) {}

    SocketHandle Socket() const { return m_socket; }

    // The session's end: shuts down the receiving side and closes the socket.
    void ShutdownAndClose() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_sockets.ShutdownReceiving(m_socket);
        m_sockets.CloseSocket(m_socket);
        m_closed = true;
    }

    // The stop: makes a blocked receive or send of the session return, unless the
    // session has closed its socket already (its handle may then belong to another).
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_closed) m_sockets.ShutdownConnection(m_socket);
    }

    // Set by the session as its very last step; its thread may then be joined at once.
    std::atomic<bool> ended{false};

private:
    SocketApi& m_sockets;
    const SocketHandle m_socket;
    std::mutex m_lock;  // guards m_closed against the socket's close
    bool m_closed = false;
};
