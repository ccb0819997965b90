/*
 * Runs the protocol guide's Python example through /usr/bin/env, so that python3 is found on PATH.
 * RelayedWatch declares its relay before the example process, so the relay exists and its port is
 * known when the watch starts, and the watch is gone before the relay closes. The checks then
 * judge how often the watch connects and asks by reading the relay's counters.
 */
#include "tests/support/example_client.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "tests/support/eventually.h"
#include "tests/support/programs.h"

namespace {

// The division below counts the bridge's answers in units of this many bytes.
constexpr std::uint64_t kRecordBytes = 2280;

}  // namespace

ChildOptions ExampleClient(const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"python3",
                                  std::string(FSV_SOURCE_DIR) + "/docs/examples/vesk_client.py"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return {"/usr/bin/env", line, {}};
}

std::unique_ptr<ChildProcess> StartExampleClient(const std::vector<std::string>& arguments) {
    std::string error;
    auto example = ChildProcess::Start(ExampleClient(arguments), &error);
    if (!example) ADD_FAILURE() << "the example client did not start: " << error;
    return example;
}

RelayedWatch::RelayedWatch()
    : m_example(StartExampleClient({"--port", std::to_string(m_relay.Port()), "watch"})) {}

::testing::AssertionResult RelayedWatch::Shows(const std::string& line) {
    std::string seen;
    if (m_example && WaitForLine(*m_example, line, kRunTimeoutMs, &seen)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the watch did not show \"" << line << "\"; it showed:\n"
           << seen << "and said:\n"
           << (m_example ? m_example->ErrorOutput() : "");
}

void RelayedWatch::ExpectPausesBeforeTheFirstPoll() {
    ASSERT_TRUE(m_example);
    ASSERT_TRUE(
        Eventually([&] { return m_relay.BytesFromBridge() >= kRecordBytes; }, kRunTimeoutMs))
        << m_example->ErrorOutput();
    // Example: with 4560 bytes relayed by now, `before` is 2; at 95760 bytes two seconds later,
    // `answers` is 42 - 2 = 40.
    const std::uint64_t before = m_relay.BytesFromBridge() / kRecordBytes;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t answers = m_relay.BytesFromBridge() / kRecordBytes - before;
    EXPECT_GT(answers, 0u) << "it stopped asking";
    EXPECT_LT(answers, 200u) << "it asks again and again: pausing 50 ms between requests makes "
                                "about 40 in 2 s, asking at once thousands";
    m_example->Kill();
    ASSERT_TRUE(m_example->WaitForOutputEnd(kRunTimeoutMs));
    // After the kill, the output must be exactly this one line, so the watch said only once that
    // it waits.
    EXPECT_EQ(m_example->UnreadOutput(), "waiting for the bridge to reach the simulator\n");
    // A count of 1 means the watch kept its first connection and never reconnected.
    EXPECT_EQ(m_relay.Connections(), 1) << m_example->ErrorOutput();
}

void RelayedWatch::ExpectPausesBetweenTries() {
    ASSERT_TRUE(m_example);
    const int connections = m_relay.Connections();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Counts new connections over 3 s; 10 or more within that time means it barely pauses between
    // tries.
    EXPECT_LT(m_relay.Connections() - connections, 10)
        << "it connects again without pausing: " << m_example->ErrorOutput();
}
