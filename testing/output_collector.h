// Text arriving from a reader thread, taken line by line by another thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

class OutputCollector {
  public:
    // Reader thread: more text, and the end of it.
    void Append(const char* data, std::size_t size);
    void Finish();

    // The next complete line (the last one may lack its line end once finished), without
    // "\n" or "\r\n". False when none came within `timeoutMs` or the text has ended.
    bool TakeLine(std::string* line, int timeoutMs);
    // Waits until the reader has finished. False after `timeoutMs`.
    bool WaitFinished(int timeoutMs);
    // Everything not yet taken.
    std::string Unread();

  private:
    std::mutex m_lock;  // guards the two below
    std::string m_text;
    bool m_finished = false;
    std::condition_variable m_changed;
};
