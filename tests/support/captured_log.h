// The diagnostic log switched on for a test, written in a private directory that is the
// current one meanwhile; both are put back when it goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "log/log_message.h"
#include "testing/programs.h"

class CapturedLog {
  public:
    CapturedLog() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(m_directory.Path());
        g_logEnabled = true;
    }
    ~CapturedLog() {
        g_logEnabled = false;
        std::filesystem::current_path(m_previous);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // How many lines logged so far contain `text`.
    int Lines(const std::string& text) const {
        std::ifstream file(m_directory.File(g_logFile));
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            if (line.find(text) != std::string::npos) ++count;
        }
        return count;
    }

  private:
    PrivateDirectory m_directory;
    std::filesystem::path m_previous;
};
