// A SocketApi for tests: a start-up that succeeds or fails as scripted, recorded with
// the clean-up; every socket operation fails, but for a listening socket that can be
// made to open, bind and listen (its waits for a connection still fail at once).
#pragma once

#include <atomic>

#include "platform/fake/call_journal.h"
#include "platform/socket_api.h"

class FakeSocketApi final : public SocketApi {
public:
    explicit FakeSocketApi(CallJournal* journal = nullptr) : m_journal(journal) {}

    void FailStartup(int errorCode) { m_startupError = errorCode; }
    int CleanupCalls() const { return m_cleanups; }
    // A listening socket opens, binds and listens; its waits keep failing.
    void LetListen() { m_listens = true; }
    // How often a wait for a socket was asked for. Any thread.
    int Waits() const { return m_waits.load(); }

    bool Startup(int* errorCode) override {
        if (m_journal != nullptr) m_journal->push_back("SocketStartup");
        *errorCode = m_startupError;
        return m_startupError == 0;
    }
    void Cleanup() override {
        if (m_journal != nullptr) m_journal->push_back("SocketCleanup");
        ++m_cleanups;
    }

    SocketHandle OpenTcpSocket() override { return m_listens ? 1 : kNoSocket; }
    bool BindSocket(SocketHandle, std::uint32_t, std::uint16_t) override { return m_listens; }
    bool ListenOn(SocketHandle, int) override { return m_listens; }
    SocketHandle AcceptConnection(SocketHandle) override { return kNoSocket; }
    bool ConnectTo(SocketHandle, std::uint32_t, std::uint16_t) override { return false; }
    std::int64_t ReceiveSome(SocketHandle, void*, std::size_t) override { return -1; }
    std::int64_t SendSome(SocketHandle, const void*, std::size_t) override { return -1; }
    SocketWait WaitReadable(SocketHandle, int) override {
        ++m_waits;
        return SocketWait::kFailed;
    }
    void ShutdownReceiving(SocketHandle) override {}
    void ShutdownConnection(SocketHandle) override {}
    void CloseSocket(SocketHandle) override {}
    int LastSocketError() override { return 0; }
    bool IsTryAgain(int) override { return false; }
    std::string ErrorText(int) override { return {}; }

private:
    CallJournal* m_journal;
    int m_startupError = 0;
    int m_cleanups = 0;
    bool m_listens = false;
    std::atomic<int> m_waits{0};
};
