// How fsuipc-sim's replay loop waits for the next captured event.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/case_name.h"
#include "tools/fsuipc-sim/capture_replay.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

const Clock::time_point kNow{std::chrono::seconds(1000)};

struct WaitCase {
    const char* name;
    std::optional<microseconds> dueIn;  // nothing: no event is due
    unsigned serveMs;
    std::optional<microseconds> sleepFor;  // the sleep until the due time, if any
};

class ReplayWaitTest : public ::testing::TestWithParam<WaitCase> {};

// While a whole millisecond or more is left it serves the whole milliseconds (at most 50),
// so as to wake before the due time; under a millisecond it sleeps until the due time.
TEST_P(ReplayWaitTest, ServesWholeMillisecondsThenSleepsTheRest) {
    const std::optional<Clock::time_point> due =
        GetParam().dueIn ? std::optional<Clock::time_point>(kNow + *GetParam().dueIn)
                         : std::nullopt;
    const ReplayWait wait = NextReplayWait(due, kNow);
    EXPECT_EQ(wait.serveMs, GetParam().serveMs);
    ASSERT_EQ(wait.sleepUntil.has_value(), GetParam().sleepFor.has_value());
    if (GetParam().sleepFor) {
        EXPECT_EQ(*wait.sleepUntil, kNow + *GetParam().sleepFor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DueTimes, ReplayWaitTest,
    ::testing::Values(WaitCase{"WholeMillisecondsLeft", microseconds(12700), 12, std::nullopt},
                      WaitCase{"UnderAMillisecondLeft", microseconds(700), 0, microseconds(700)},
                      WaitCase{"ExactlyOneMillisecondLeft", microseconds(1000), 1, std::nullopt},
                      WaitCase{"FarAhead", microseconds(3000000), 50, std::nullopt},
                      WaitCase{"NothingDue", std::nullopt, 50, std::nullopt}),
    CaseName());

}  // namespace
