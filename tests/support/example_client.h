// The protocol guide's example client, docs/examples/vesk_client.py, run with python3
// against a bridge: what the Linux tests and the Wine interop run both check of it.
// Linux only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "tests/support/counting_relay.h"

// The example's command line with `arguments`.
ChildOptions ExampleClient(const std::vector<std::string>& arguments);

// Starts the example; fails the calling test (and returns nullptr) when it cannot.
std::unique_ptr<ChildProcess> StartExampleClient(const std::vector<std::string>& arguments);

// The example's watch, without end, through a CountingRelay in front of the bridge, so
// that a test sees how often it connects and asks. Killed when destroyed.
class RelayedWatch {
  public:
    RelayedWatch();

    // Reads the watch's output up to `line`; a failure shows the lines that came.
    ::testing::AssertionResult Shows(const std::string& line);

    // For a bridge that listens but has not polled the simulator, and does not for the
    // next seconds: the watch says once that it waits, and pauses between its requests
    // instead of asking again and again (counted as the bridge's answers). Ends the watch.
    void ExpectPausesBeforeTheFirstPoll();

    // For a few seconds with no bridge, while the relay resets every connection at once
    // as a bridge at its limit of clients does: the watch pauses before each new try.
    void ExpectPausesBetweenTries();

  private:
    CountingRelay m_relay;
    std::unique_ptr<ChildProcess> m_example;
};
