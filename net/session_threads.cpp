#include "net/session_threads.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "log/log_message.h"
#include "net/client_session.h"

namespace {

// After a thread that could not start, the next start waits this long: a lack of threads
// or memory that lasts would otherwise keep a core busy on connections it cannot serve.
constexpr auto kStartRetryPause = std::chrono::milliseconds(50);

}  // namespace

SessionThreads::SessionThreads(SocketApi& sockets, ThreadStarter startSession,
                               SessionShared& shared)
    : m_sockets(sockets), m_startSession(std::move(startSession)), m_shared(shared) {}

SessionThreads::~SessionThreads() {
    Finish();
}

bool SessionThreads::Begin() {
    return StartSystemThread([this] { RunStarter(); }, &m_starter);
}

void SessionThreads::HandOver(SocketHandle client, Ipv4Endpoint peer) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_finishing) {
            try {
                m_pending.push_back({client, peer});
                m_changed.notify_one();
                return;
            } catch (const std::bad_alloc&) {
                LogMessage("Vesk Socket: not enough memory for a new client");
            }
        }
    }
    m_sockets.CloseAbortively(client);
}

std::size_t SessionThreads::Live() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pending.size() +
           static_cast<std::size_t>(std::count_if(
               m_sessions.begin(), m_sessions.end(),
               [](const SessionThread& session) { return !session.connection->ended.load(); }));
}

std::size_t SessionThreads::Held() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_sessions.size();
}

bool SessionThreads::StartFailing() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_startFailing;
}

void SessionThreads::JoinEnded() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase_if(m_sessions, [](SessionThread& session) {
        if (!session.connection->ended.load()) return false;
        session.thread.join();  // it has set its flag as its last step
        return true;
    });
}

void SessionThreads::ReleaseAll() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_released = true;
    for (SessionThread& session : m_sessions) session.connection->Release();
    m_changed.notify_one();
}

void SessionThreads::Finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finishing = true;
        m_changed.notify_one();
    }
    if (m_starter.joinable()) m_starter.join();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const Accepted& client : m_pending) m_sockets.CloseAbortively(client.socket);
        m_pending.clear();
    }
    // Without holding the lock while joining, so that the stop can still release the
    // sessions that wait on their clients.
    for (;;) {
        std::thread next;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_sessions.empty()) return;
            next = std::move(m_sessions.front().thread);
        }
        next.join();
        std::lock_guard<std::mutex> hold(m_lock);
        m_sessions.erase(m_sessions.begin());
    }
}

void SessionThreads::RunStarter() {
    for (;;) {
        Accepted client{};
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold,
                           [this] { return !m_pending.empty() || m_finishing || m_released; });
            if (m_finishing || m_released) return;  // Finish closes what is still pending
            // It stays pending until its session is recorded, so that Live counts it
            // all along.
            client = m_pending.front();
        }
        const Start started = StartSession(client);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (started != Start::kStarted) m_pending.pop_front();
            m_startFailing = started == Start::kNoThread;
        }
        switch (started) {
            case Start::kStarted:
                LogMessage("Vesk Socket: successfully created client serving thread");
                break;
            case Start::kNoMemory:
                LogMessage("Vesk Socket: not enough memory for a new client");
                break;
            case Start::kNoThread:
                LogMessage("Vesk Socket: creating client thread failed");
                if (!PauseAfterFailedStart()) return;
                break;
        }
    }
}

bool SessionThreads::PauseAfterFailedStart() {
    std::unique_lock<std::mutex> hold(m_lock);
    return !m_shared.clock.WaitFor(hold, m_changed, kStartRetryPause,
                                   [this] { return m_finishing || m_released; });
}

// Whatever fails, the connection is closed and no started thread is left unrecorded: the
// room for its record is made before the thread starts.
SessionThreads::Start SessionThreads::StartSession(const Accepted& client) {
    std::shared_ptr<SessionConnection> connection;
    std::function<void()> body;
    try {
        connection = std::make_shared<SessionConnection>(m_sockets, client.socket, client.peer);
        body = [&sockets = m_sockets, &shared = m_shared, connection] {
            ServeClient(sockets, *connection, shared);
            connection->ended.store(true);
        };
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_sessions.size() == m_sessions.capacity()) {
            m_sessions.reserve(std::max<std::size_t>(16, m_sessions.capacity() * 2));
        }
    } catch (const std::bad_alloc&) {
        if (connection) {
            connection->ShutdownAndClose(true);
        } else {
            m_sockets.CloseAbortively(client.socket);
        }
        return Start::kNoMemory;
    }
    std::thread thread;
    if (!m_startSession(std::move(body), &thread)) {
        connection->ShutdownAndClose(true);  // no session will serve it: the client sees so at once
        return Start::kNoThread;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_released) connection->Release();                  // started just as the stop came
    m_sessions.push_back({std::move(thread), connection});  // within the room made above
    m_pending.pop_front();
    return Start::kStarted;
}
