// fsuipc-sim's command line.
#pragma once

#include <string>
#include <vector>

struct SimOptions {
    bool staticMode = false;             // --static: offsets change only through writes
    std::string imagePath;               // --image FILE: initial offsets
    std::string writeLogPath;            // --log-writes FILE: every write carried out, appended
    std::string className = "UIPCMAIN";  // --class NAME
    // --stamp: before every exchange, the monotonic clock in seconds (a double) goes to
    // 0x34B0, which the bridge copies unchanged into the record's pressureAltitude, so
    // that a client on the same machine can tell each record's age.
    bool stamp = false;
    std::string replayPath;  // --replay FILE: a capture's frames in time, no flight model
    bool loop = false;       // --loop: the replay starts again at its end
    double speed = 1.0;      // --speed X: the replay's pace
};

struct ParsedSimOptions {
    SimOptions options;
    std::string error;  // empty when the line was understood
};

ParsedSimOptions ParseSimOptions(const std::vector<std::string>& arguments);

inline constexpr const char* kSimUsage =
    "usage: fsuipc-sim [--static] [--image FILE] [--log-writes FILE] [--class NAME] [--stamp]\n"
    "                  [--replay FILE [--loop] [--speed X]]\n";
