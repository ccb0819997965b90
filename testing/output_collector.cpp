/*
 * A mutex-guarded buffer: the reader thread appends and finally marks it finished, notifying after
 * releasing the lock, while TakeLine and WaitFinished sleep on the condition until text or the end
 * arrives.
 */
#include "testing/output_collector.h"

#include <chrono>

void OutputCollector::Append(const char* data, std::size_t size) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_text.append(data, size);
    }
    m_changed.notify_all();
}

void OutputCollector::Finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finished = true;
    }
    m_changed.notify_all();
}

bool OutputCollector::TakeLine(std::string* line, int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    const bool ready = m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        return m_finished || m_text.find('\n') != std::string::npos;
    });
    if (!ready) return false;
    std::size_t end = m_text.find('\n');
    if (end == std::string::npos) {
        if (m_text.empty()) return false;  // finished, nothing left
        end = m_text.size();
    }
    *line = m_text.substr(0, end);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    // E.g. "ab\r\ncd": the first call returns "ab" and leaves "cd"; once finished the next returns
    // "cd" with no newline to drop, and the one after returns false.
    m_text.erase(0, end == m_text.size() ? end : end + 1);
    return true;
}

bool OutputCollector::WaitFinished(int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_finished; });
}

std::string OutputCollector::Unread() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text;
}
