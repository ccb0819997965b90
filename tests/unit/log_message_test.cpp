/*
 * Checks that LogMessage echoes each message to standard output and appends it to the file
 * g_logFile names as "<asctime-style stamp>--><message>", and that FormatLogTimestamp builds that
 * stamp. The fixture switches into a fresh PrivateDirectory, turns g_logEnabled on and starts
 * capturing standard output before each test, then undoes all three afterwards. Output is read
 * back through TakeStdout, and the file through ReadTextFile.
 */
#include "log/log_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/programs.h"

namespace {

// Runs each test in a directory of its own with the log switched on, and restores both.
class LogMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory.Path());
        g_logEnabled = true;
        // Capture must be running before the test body logs, because TakeStdout and TearDown each
        // end a capture.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        g_logEnabled = false;
        std::filesystem::current_path(previous);
    }
    // What reached standard output since the last look.
    static std::string TakeStdout() {
        std::string written = testing::internal::GetCapturedStdout();
        // Capture restarts at once so TearDown still has a running capture to end.
        testing::internal::CaptureStdout();
        return written;
    }
    static std::string LogFile() { return ReadTextFile(g_logFile); }

    PrivateDirectory directory;
    std::filesystem::path previous;
};

// The stamp is 24 characters, as in "Tue Dec  5 09:03:01 2026". The day may be padded with a
// space, and the seconds go up to 6x to allow a leap second.
const std::string kStamp =
    "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

TEST_F(LogMessageTest, OneLineWithTimeStampArrowAndMessage) {
    LogMessage("Vesk Socket: bind failed");
    EXPECT_EQ(TakeStdout(), "Vesk Socket: bind failed\n");
    EXPECT_TRUE(std::regex_match(LogFile(), std::regex(kStamp + "-->Vesk Socket: bind failed\n")))
        << LogFile();
}

TEST_F(LogMessageTest, MessageEndingInALineFeedLeavesAnEmptyLine) {
    // A line feed is always appended, so a message that already ends in one leaves an empty line.
    LogMessage("Create SocketServe thread OK!\n");
    EXPECT_TRUE(
        std::regex_match(LogFile(), std::regex(kStamp + "-->Create SocketServe thread OK!\n\n")));
}

TEST_F(LogMessageTest, ArgumentsAreFormattedAndPercentSignsInThemKept) {
    LogMessage("Vesk Socket: WSA Error code %d: %s", 10054, "100% gone\r\n");
    // The formatted text is not formatted again, so the "%" from the argument survives. The
    // trailing line feed is added even after "\r\n".
    EXPECT_EQ(TakeStdout(), "Vesk Socket: WSA Error code 10054: 100% gone\r\n\n");
    LogMessage("second");
    const std::string log = LogFile();
    EXPECT_TRUE(
        std::regex_search(log, std::regex("-->Vesk Socket: WSA Error code 10054: 100% gone\r?\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\n" + kStamp + "-->second\n$")));
}

TEST_F(LogMessageTest, LongMessagesAreCutTo2047Characters) {
    const std::string long_text(5000, 'x');
    LogMessage("%s", long_text.c_str());
    const std::string log = LogFile();
    // 24 stamp characters, 3 for "-->", 2047 kept out of 5000 and one line feed make 2075.
    EXPECT_EQ(log.size(), 24 + 3 + 2047 + 1u);
}

TEST_F(LogMessageTest, SwitchedOffNothingHappens) {
    g_logEnabled = false;
    LogMessage("Vesk Socket: bind failed");
    EXPECT_EQ(TakeStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(g_logFile));
}

TEST(LogTimestampTest, AsctimeFormWithDaysPaddedBySpaces) {
    std::tm time{};
    time.tm_wday = 2;
    time.tm_mon = 11;
    time.tm_mday = 5;
    time.tm_hour = 9;
    time.tm_min = 3;
    time.tm_sec = 1;
    time.tm_year = 126;
    // tm_year 126 is 1900+126=2026 and tm_mon 11 is December. The weekday comes from tm_wday as
    // set, not from the date.
    EXPECT_EQ(FormatLogTimestamp(time), "Tue Dec  5 09:03:01 2026");
    time.tm_mday = 15;
    time.tm_hour = 23;
    EXPECT_EQ(FormatLogTimestamp(time), "Tue Dec 15 23:03:01 2026");
}

}  // namespace
