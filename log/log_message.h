// The diagnostic log: one time-stamped line per message, appended to "FSXtoVesk.log" in
// the current directory and echoed to standard output, behind a switch that is off.
#pragma once

#include <atomic>
#include <ctime>
#include <string>

#if defined(__GNUC__)
#define FSV_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define FSV_PRINTF_FORMAT(format_index, first_argument)
#endif

// Off for the whole run: nothing in the program sets it. Tests switch it on to check the
// line format and off again.
extern std::atomic<bool> g_logEnabled;

// The log file, relative to the current directory.
extern const std::string g_logFile;

// Writes one line built from a printf-style format while the switch is on; does nothing
// at all (not even format) while it is off. Messages are cut to 2047 characters. Any
// thread; lines of different threads never interleave. Never fails towards its caller.
void LogMessage(const char* format, ...) FSV_PRINTF_FORMAT(1, 2);

// The 24-character time stamp of a log line, as the C library's asctime writes it
// without its line end: "Tue Dec  5 09:03:01 2026".
std::string FormatLogTimestamp(const std::tm& localTime);
