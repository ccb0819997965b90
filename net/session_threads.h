// The listener's session threads. A starter thread of their own starts them, one after
// another, for the connections that the listener hands over: starting a thread takes
// far longer than accepting a connection, and a listener that started each thread
// itself would let the kernel's short listen queue overflow in a burst (the refused
// clients then wait a second or more to try again). The threads are recorded in the
// order of their start, released by the stop and waited for at the end.
//
// Threads: Begin, HandOver, JoinEnded and Finish on the SocketServe thread; Live,
// StartFailing, Held and ReleaseAll from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/service_settings.h"
#include "net/session_connection.h"
#include "net/session_shared.h"
#include "platform/socket_api.h"

class SessionThreads {
  public:
    // `startSession` starts the session threads (tests substitute one that fails); the
    // sessions share `shared`, on whose clock the pause after a failed start runs.
    SessionThreads(SocketApi& sockets, ThreadStarter startSession, SessionShared& shared);
    ~SessionThreads();
    SessionThreads(const SessionThreads&) = delete;
    SessionThreads& operator=(const SessionThreads&) = delete;

    // Starts the starter thread. False when it cannot start.
    bool Begin();

    // Takes an accepted connection; its session starts soon. When there is no memory to
    // note it, the connection is closed at once instead. A connection whose thread cannot
    // start is closed at once too, and the starter pauses before it starts the next.
    void HandOver(SocketHandle client, Ipv4Endpoint peer);

    // The sessions that run or are about to start: the connections handed over whose
    // session has not ended.
    std::size_t Live();

    // True from a session thread that could not start until one starts again.
    bool StartFailing();

    // The session threads recorded: running, or ended and not yet joined.
    std::size_t Held();

    // Waits for the sessions that have ended already, so that ended threads do not pile
    // up on a bridge whose clients come and go. The others keep their order.
    void JoinEnded();

    // The stop: releases the connection of every session, also of those that start
    // later, and starts no more sessions.
    void ReleaseAll();

    // Ends the starter, closes the connections that got no session, and waits for every
    // session in the order of their start. Last call; the destructor makes it too.
    void Finish();

  private:
    enum class Start { kStarted, kNoMemory, kNoThread };

    struct SessionThread {
        std::thread thread;
        std::shared_ptr<SessionConnection> connection;
    };

    struct Accepted {
        SocketHandle socket;
        Ipv4Endpoint peer;
    };

    void RunStarter();
    Start StartSession(const Accepted& client);

    // Waits out the pause after a failed thread start; false when the end came meanwhile.
    bool PauseAfterFailedStart();

    SocketApi& m_sockets;
    const ThreadStarter m_startSession;
    SessionShared& m_shared;
    std::thread m_starter;

    std::mutex m_lock;                      // guards the members below
    std::condition_variable m_changed;      // a connection handed over, or the end
    std::deque<Accepted> m_pending;         // without a session yet
    std::vector<SessionThread> m_sessions;  // in the order of their start
    bool m_released = false;
    bool m_finishing = false;
    bool m_startFailing = false;
};
