// The output half of every ChildProcess: standard output and standard error, each read
// from its pipe by a thread of its own into a collector.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

#include "testing/child_process.h"
#include "testing/output_collector.h"

class CollectingChildProcess : public ChildProcess {
  public:
    bool ReadLine(std::string* line, int timeoutMs) override {
        return m_output.TakeLine(line, timeoutMs);
    }
    bool WaitForOutputEnd(int timeoutMs) override {
        return m_output.WaitFinished(timeoutMs) && m_errors.WaitFinished(timeoutMs);
    }
    std::string UnreadOutput() override { return m_output.Unread(); }
    std::string ErrorOutput() override { return m_errors.Unread(); }

  protected:
    // Reads up to `size` bytes of one pipe into `buffer`; 0 at the pipe's end, on error,
    // or once `abandoned` is set (it must look at it while it waits).
    using PipeReader = std::function<std::size_t(char* buffer, std::size_t size,
                                                 const std::atomic<bool>& abandoned)>;

    void StartReaders(PipeReader output, PipeReader errors) {
        m_outReader = std::thread([this, output] { Collect(output, &m_output); });
        m_errReader = std::thread([this, errors] { Collect(errors, &m_errors); });
    }

    // Ends both readers, once the child has ended: they get two seconds to reach the
    // pipes' end, then are abandoned, since a grandchild (or Wine) may hold a pipe open.
    void StopReaders() {
        WaitForOutputEnd(2000);
        m_abandoned.store(true);
        if (m_outReader.joinable()) m_outReader.join();
        if (m_errReader.joinable()) m_errReader.join();
    }

  private:
    void Collect(const PipeReader& read, OutputCollector* collector) {
        char buffer[4096];
        for (std::size_t got; (got = read(buffer, sizeof buffer, m_abandoned)) > 0;) {
            collector->Append(buffer, got);
        }
        collector->Finish();
    }

    std::atomic<bool> m_abandoned{false};
    OutputCollector m_output;
    OutputCollector m_errors;
    std::thread m_outReader;
    std::thread m_errReader;
};
