// A client session's connection, shared between the session that owns it and the
// listener, which may have to release it at the stop while the session is blocked.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/socket_api.h"

class SessionConnection {
  public:
    SessionConnection(SocketApi& sockets, SocketHandle socket, Ipv4Endpoint peer = {})
        : m_sockets(sockets), m_socket(socket), m_peer(peer) {}

    SocketHandle Socket() const { return m_socket; }
    // The client's address and port.
    const Ipv4Endpoint& Peer() const { return m_peer; }

    // The session's end: shuts down the receiving side and closes the socket, with a
    // reset when `abortive` or when the stop released the connection.
    void ShutdownAndClose(bool abortive) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_sockets.ShutdownReceiving(m_socket);
        if (abortive || m_released) {
            m_sockets.CloseAbortively(m_socket);
        } else {
            m_sockets.CloseSocket(m_socket);
        }
        m_closed = true;
    }

    // The stop: makes a blocked receive or send of the session return, unless the
    // session has closed its socket already (its handle may then belong to another).
    // The session then closes with a reset, so that a bridge started again at once can
    // listen on the port.
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
        if (!m_closed) m_sockets.ShutdownConnection(m_socket);
    }

    // Set by the session as its very last step; its thread may then be joined at once.
    std::atomic<bool> ended{false};

  private:
    SocketApi& m_sockets;
    const SocketHandle m_socket;
    const Ipv4Endpoint m_peer;
    std::mutex m_lock;  // guards the two below against the socket's close
    bool m_closed = false;
    bool m_released = false;
};
