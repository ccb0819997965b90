// The fake clock the unit tests run the bridge's pauses and waits on: a sleep or a wait
// ends exactly when the test moves time to its deadline, a wait also when what it waits
// for comes, and the test can see who sleeps and what each pause was.
#include "platform/fake/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/eventually.h"

namespace {

using std::chrono::milliseconds;
using Durations = std::vector<SteadyClock::Duration>;

TEST(FakeClockTest, ASleepEndsWhenTimeReachesItsEndAndNotBefore) {
    FakeClock clock;
    std::atomic<bool> awake{false};
    std::thread sleeper([&] {
        clock.SleepFor(milliseconds(50));
        awake = true;
    });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(milliseconds(49));
    EXPECT_EQ(clock.Sleepers(), 1u);
    EXPECT_FALSE(awake.load());
    clock.Advance(milliseconds(1));
    EXPECT_EQ(clock.Sleepers(), 0u);
    sleeper.join();
    EXPECT_TRUE(awake.load());
    EXPECT_EQ(clock.Now() - SteadyClock::Instant{}, milliseconds(50));
    EXPECT_EQ(clock.Sleeps(), Durations{milliseconds(50)});
}

TEST(FakeClockTest, OneStepEndsOnlyTheSleepsItReaches) {
    FakeClock clock;
    std::thread shortSleep([&] { clock.SleepFor(milliseconds(10)); });
    std::thread longSleep([&] { clock.SleepFor(milliseconds(30)); });
    ASSERT_TRUE(clock.WaitForSleepers(2));
    clock.Advance(milliseconds(20));
    EXPECT_EQ(clock.Sleepers(), 1u);
    shortSleep.join();
    clock.Advance(milliseconds(10));
    EXPECT_EQ(clock.Sleepers(), 0u);
    longSleep.join();
}

TEST(FakeClockTest, ASleepOfNothingReturnsAtOnceAndIsRecorded) {
    FakeClock clock;
    clock.SleepFor(SteadyClock::Duration::zero());
    EXPECT_EQ(clock.Sleeps(), Durations{SteadyClock::Duration::zero()});
    EXPECT_EQ(clock.Now(), SteadyClock::Instant{});
}

// A waiter as a session or the listener runs it: a flag under a mutex, a condition
// variable notified when it is set.
struct Waited {
    std::mutex lock;
    std::condition_variable woken;
    bool ready = false;

    void Set() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ready = true;
        }
        woken.notify_all();
    }
};

struct WaitCase {
    const char* name;
    bool setBeforeTheDeadline;  // otherwise time passes the deadline
    bool result;
};

class FakeClockWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FakeClockWaitTest, AWaitEndsByItsConditionOrByItsDeadline) {
    FakeClock clock;
    Waited waited;
    std::atomic<bool> ended{false};
    bool result = !GetParam().result;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> hold(waited.lock);
        result = clock.WaitFor(hold, waited.woken, milliseconds(100), [&] { return waited.ready; });
        EXPECT_TRUE(hold.owns_lock());
        ended = true;
    });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(milliseconds(99));
    EXPECT_FALSE(ended.load());
    if (GetParam().setBeforeTheDeadline) {
        waited.Set();
    } else {
        clock.Advance(milliseconds(1));
    }
    waiter.join();
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(clock.Waits(), Durations{milliseconds(100)});
}

INSTANTIATE_TEST_SUITE_P(Ends, FakeClockWaitTest,
                         ::testing::Values(WaitCase{"ByItsCondition", true, true},
                                           WaitCase{"ByItsDeadline", false, false}),
                         CaseName());

// A notification without what the wait waits for wakes it only to wait on, within the
// same time limit, counted once.
TEST(FakeClockTest, ANotificationWithoutTheConditionKeepsTheWaitGoing) {
    FakeClock clock;
    Waited waited;
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        std::unique_lock<std::mutex> hold(waited.lock);
        EXPECT_FALSE(
            clock.WaitFor(hold, waited.woken, milliseconds(100), [&] { return waited.ready; }));
        ended = true;
    });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(milliseconds(60));
    { std::lock_guard<std::mutex> between(waited.lock); }  // the waiter is in its wait
    waited.woken.notify_all();
    clock.Advance(milliseconds(39));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_FALSE(ended.load());
    clock.Advance(milliseconds(1));
    waiter.join();
    EXPECT_EQ(clock.Waits(), Durations{milliseconds(100)});
}

struct AtOnceCase {
    const char* name;
    bool ready;
    SteadyClock::Duration patience;
    bool result;
};

class FakeClockAtOnceTest : public ::testing::TestWithParam<AtOnceCase> {};

// A wait that has nothing to wait for, or no time left, returns on the calling thread
// without blocking and is not counted as a wait.
TEST_P(FakeClockAtOnceTest, AWaitThatNeedNotBlockReturnsAtOnce) {
    FakeClock clock;
    Waited waited;
    waited.ready = GetParam().ready;
    std::unique_lock<std::mutex> hold(waited.lock);
    EXPECT_EQ(clock.WaitFor(hold, waited.woken, GetParam().patience, [&] { return waited.ready; }),
              GetParam().result);
    EXPECT_TRUE(hold.owns_lock());
    EXPECT_TRUE(clock.Waits().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, FakeClockAtOnceTest,
    ::testing::Values(AtOnceCase{"ConditionHolds", true, milliseconds(100), true},
                      AtOnceCase{"NoTimeLeft", false, SteadyClock::Duration::zero(), false},
                      AtOnceCase{"DeadlinePassed", false, milliseconds(-1), false}),
    CaseName());

}  // namespace
