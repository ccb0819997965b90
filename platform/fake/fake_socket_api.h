// A SocketApi for tests: a start-up that succeeds or fails as scripted, recorded with
// the clean-up; every socket operation fails, but for a listening socket that can be
// made to open, bind and listen, or to fail at a chosen step (its waits for a
// connection still fail at once).
#pragma once

#include <atomic>
#include <string>

#include "platform/fake/call_journal.h"
#include "platform/socket_api.h"

class FakeSocketApi final : public SocketApi {
public:
    explicit FakeSocketApi(CallJournal* journal = nullptr) : m_journal(journal) {}

    void FailStartup(int errorCode) { m_startupError = errorCode; }
    int CleanupCalls() const { return m_cleanups; }
    // The steps of opening a listening socket.
    enum class ListenStep { kNone, kOpen, kBind, kListen };
    // The error code that IsAddressInUse recognises.
    static constexpr int kAddressInUse = 98;

    // A listening socket opens, binds and listens, but for the step `failing`, which
    // fails leaving `errorCode` as the last socket error. Its waits keep failing. May be
    // called again while a listener uses the fake.
    void LetListen(ListenStep failing = ListenStep::kNone, int errorCode = 0) {
        m_failingError = errorCode;
        m_failing = failing;
        m_listens = true;
    }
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

    SocketHandle OpenTcpSocket() override { return Step(ListenStep::kOpen) ? 1 : kNoSocket; }
    bool BindSocket(SocketHandle, std::uint32_t, std::uint16_t) override {
        return Step(ListenStep::kBind);
    }
    bool ListenOn(SocketHandle, int) override { return Step(ListenStep::kListen); }
    SocketHandle AcceptConnection(SocketHandle) override { return kNoSocket; }
    std::optional<std::uint32_t> ResolveIpv4Host(const std::string&) override {
        return std::nullopt;
    }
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
    int LastSocketError() override { return m_lastError; }
    bool IsTryAgain(int) override { return false; }
    bool IsAddressInUse(int errorCode) override { return errorCode == kAddressInUse; }
    std::string ErrorText(int errorCode) override {
        return "fake error " + std::to_string(errorCode);
    }

private:
  bool Step(ListenStep step) {
      if (!m_listens || m_failing == step) {
          m_lastError = m_failingError;
          return false;
      }
      return true;
  }

    CallJournal* m_journal;
    int m_startupError = 0;
    int m_cleanups = 0;
    std::atomic<bool> m_listens{false};
    std::atomic<ListenStep> m_failing{ListenStep::kNone};
    std::atomic<int> m_failingError{0};
    int m_lastError = 0;  // written and read by the listener's thread only
    std::atomic<int> m_waits{0};
};
