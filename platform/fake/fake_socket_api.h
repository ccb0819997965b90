// A SocketApi for tests: a start-up that succeeds or fails as scripted, every call
// recorded.
#pragma once

#include "platform/fake/call_journal.h"
#include "platform/socket_api.h"

class FakeSocketApi final : public SocketApi {
public:
    explicit FakeSocketApi(CallJournal* journal = nullptr) : m_journal(journal) {}

    void FailStartup(int errorCode) { m_startupError = errorCode; }
    int CleanupCalls() const { return m_cleanups; }

    bool Startup(int* errorCode) override {
        if (m_journal != nullptr) m_journal->push_back("SocketStartup");
        *errorCode = m_startupError;
        return m_startupError == 0;
    }
    void Cleanup() override {
        if (m_journal != nullptr) m_journal->push_back("SocketCleanup");
        ++m_cleanups;
    }

private:
    CallJournal* m_journal;
    int m_startupError = 0;
    int m_cleanups = 0;
};
