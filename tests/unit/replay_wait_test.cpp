// How fsuipc-sim's replay loop waits for the next captured event.
#include <gtest/gtest.h>

#include <chrono>

#include "tools/fsuipc-sim/capture_replay.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Clock::time_point kNow{std::chrono::seconds(1000)};

TEST(ReplayWaitTest, ServesTheWholeMillisecondsLeftSoAsToWakeBeforeTheDueTime) {
    const ReplayWait wait = NextReplayWait(kNow + microseconds(12700), kNow);
    EXPECT_EQ(wait.serveMs, 12u);
    EXPECT_FALSE(wait.sleepUntil);
}

TEST(ReplayWaitTest, SleepsUntilTheDueTimeWhenLessThanAMillisecondIsLeft) {
    const ReplayWait wait = NextReplayWait(kNow + microseconds(700), kNow);
    ASSERT_TRUE(wait.sleepUntil);
    EXPECT_EQ(*wait.sleepUntil, kNow + microseconds(700));
}

TEST(ReplayWaitTest, ServesExactlyOneMillisecondWhenOneIsLeft) {
    const ReplayWait wait = NextReplayWait(kNow + milliseconds(1), kNow);
    EXPECT_EQ(wait.serveMs, 1u);
    EXPECT_FALSE(wait.sleepUntil);
}

TEST(ReplayWaitTest, ServesAtMostFiftyMilliseconds) {
    EXPECT_EQ(NextReplayWait(kNow + std::chrono::seconds(3), kNow).serveMs, 50u);
}

TEST(ReplayWaitTest, ServesFiftyMillisecondsWhenNothingIsDue) {
    const ReplayWait wait = NextReplayWait(std::nullopt, kNow);
    EXPECT_EQ(wait.serveMs, 50u);
    EXPECT_FALSE(wait.sleepUntil);
}

}  // namespace
