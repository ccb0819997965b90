#include "net/session_threads.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "log/log_message.h"
#include "net/client_session.h"

bool StartSystemThread(std::function<void()> body, std::thread* thread) {
    try {
        *thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

SessionThreads::SessionThreads(SocketApi& sockets, ThreadStarter startSession)
    : m_sockets(sockets), m_startSession(std::move(startSession)) {}

SessionThreads::~SessionThreads() {
    Finish();
}

bool SessionThreads::Begin() {
    return StartSystemThread([this] { RunStarter(); }, &m_starter);
}

void SessionThreads::HandOver(SocketHandle client) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_startFailed && !m_finishing) {
            try {
                m_pending.push_back(client);
                m_changed.notify_one();
                return;
            } catch (const std::bad_alloc&) {
                LogMessage("Vesk Socket: not enough memory for a new client");
            }
        }
    }
    m_sockets.CloseSocket(client);
}

bool SessionThreads::StartFailed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_startFailed;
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
        for (SocketHandle client : m_pending) m_sockets.CloseSocket(client);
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
        SocketHandle client;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold,
                           [this] { return !m_pending.empty() || m_finishing || m_released; });
            if (m_finishing || m_released) return;  // Finish closes what is still pending
            client = m_pending.front();
            m_pending.pop_front();
        }
        switch (StartSession(client)) {
            case Start::kStarted:
                LogMessage("Vesk Socket: successfully created client serving thread");
                break;
            case Start::kNoMemory:
                LogMessage("Vesk Socket: not enough memory for a new client");
                break;
            case Start::kNoThread: {
                LogMessage("Vesk Socket: creating client thread failed");
                std::lock_guard<std::mutex> hold(m_lock);
                m_startFailed = true;
                return;
            }
        }
    }
}

// Whatever fails, the connection is closed and no started thread is left unrecorded: the
// room for its record is made before the thread starts.
SessionThreads::Start SessionThreads::StartSession(SocketHandle client) {
    std::shared_ptr<SessionConnection> connection;
    std::function<void()> body;
    try {
        connection = std::make_shared<SessionConnection>(m_sockets, client);
        body = [&sockets = m_sockets, connection] {
            ServeClient(sockets, *connection);
            connection->ended.store(true);
        };
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_sessions.size() == m_sessions.capacity()) {
            m_sessions.reserve(std::max<std::size_t>(16, m_sessions.capacity() * 2));
        }
    } catch (const std::bad_alloc&) {
        if (connection) {
            connection->ShutdownAndClose();
        } else {
            m_sockets.CloseSocket(client);
        }
        return Start::kNoMemory;
    }
    std::thread thread;
    if (!m_startSession(std::move(body), &thread)) {
        connection->ShutdownAndClose();  // no session will serve it
        return Start::kNoThread;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_released) connection->Release();                  // started just as the stop came
    m_sessions.push_back({std::move(thread), connection});  // within the room made above
    return Start::kStarted;
}
