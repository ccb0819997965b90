/*
 * Formats a message, then under one lock echoes it to standard output and appends it,
 * time-stamped, to the log file.
 */
#include "log/log_message.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>

std::atomic<bool> g_logEnabled{false};
const std::string g_logFile = "FSXtoVesk.log";

namespace {

// Serialises the writers, and guards the C library's shared local-time buffer.
std::mutex& LogLock() {
    // A function-local static is built on first use, so the lock exists before any writer takes
    // it.
    static std::mutex lock;
    return lock;
}

void WriteLogLine(const char* message) {
    const std::string withLineEnd = std::string(message) + "\n";

    std::lock_guard<std::mutex> hold(LogLock());
    std::fputs(withLineEnd.c_str(), stdout);
    std::fflush(stdout);

    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    const std::string line =
        (local != nullptr ? FormatLogTimestamp(*local) : std::string(24, ' ')) + "-->" +
        withLineEnd;
    // The file is opened for each line, so a failed open loses only that line.
    if (std::FILE* file = std::fopen(g_logFile.c_str(), "a+")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

}  // namespace

std::string FormatLogTimestamp(const std::tm& localTime) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An out-of-range field picks index 0 instead of reading past the name tables.
    const int day = localTime.tm_wday >= 0 && localTime.tm_wday < 7 ? localTime.tm_wday : 0;
    const int month = localTime.tm_mon >= 0 && localTime.tm_mon < 12 ? localTime.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[day], kMonths[month],
                  localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec,
                  1900 + localTime.tm_year);
    return text;
}

void LogMessage(const char* format, ...) {
    if (!g_logEnabled.load()) return;

    // vsnprintf cuts longer text and always terminates within the buffer.
    char message[2048] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    try {
        WriteLogLine(message);
    } catch (const std::bad_alloc&) {
        // A line that cannot be built is lost; the caller goes on.
    }
}
