// BridgeParts for tests: journals each call and answers as scripted.
#pragma once

#include <functional>

#include "app/bridge_parts.h"
#include "platform/fake/call_journal.h"

// Only ResetSimData, InitMcpRecords, StartSocketServe and StopSocketServe reach the journal. Polls
// and write-backs are only counted, and ClientCount and Listener return the public fields as they
// stand.
class FakeBridgeParts final : public BridgeParts {
  public:
    explicit FakeBridgeParts(CallJournal* journal) : m_journal(journal) {}

    bool startSocketServeResult = true;
    bool pollResult = true;
    bool writeBackResult = true;
    int clientCount = 0;
    ListenerReport listener{ListenerState::kListening, 0};
    std::function<void()> duringPoll;  // runs inside PollSimulator

    int PollCalls() const { return m_polls; }
    int WriteBackCalls() const { return m_writeBacks; }

    void ResetSimData() override { Note("ResetSimData"); }
    void InitMcpRecords() override { Note("InitMcpRecords"); }
    bool StartSocketServe() override {
        Note("StartSocketServe");
        return startSocketServeResult;
    }
    int ClientCount() override { return clientCount; }
    ListenerReport Listener() override { return listener; }
    bool PollSimulator() override {
        ++m_polls;
        // The hook runs after the count rises and before the scripted result returns, so inside it
        // PollCalls already includes this call.
        if (duringPoll) duringPoll();
        return pollResult;
    }
    bool WriteBackAutopilot() override {
        ++m_writeBacks;
        return writeBackResult;
    }
    void StopSocketServe() override { Note("StopSocketServe"); }

  private:
    // The journal is not owned, so it must outlive the fake.
    void Note(const char* call) { m_journal->push_back(call); }

    CallJournal* m_journal;
    int m_polls = 0;
    int m_writeBacks = 0;
};
