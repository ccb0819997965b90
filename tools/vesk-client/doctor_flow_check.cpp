// Check 5: records asked for in a loop, as a client does, for some seconds: how many come,
// how many repeat the one before, how long each answer takes, and whether the values move.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "tools/vesk-client/doctor_checks.h"

namespace {

// The bridge publishes a record every 50 ms.
constexpr double kExpectedPerSecond = 20;
// Below this, the answers take longer than the bridge's time between records.
constexpr double kFewestPerSecond = 15;
// The bridge itself holds an answer back 100 ms at the most; an answer this late was held
// up on the way.
constexpr double kSpikeMs = 150;
// The bridge's clock in the record moves every second while it polls.
constexpr double kClockStillSeconds = 2.5;

// The bridge's clock field is located by offset and size so that ValuesDiffer can compare
// everything except it.
constexpr std::size_t kClockOffset = offsetof(SimDataRecord, utcTimeSec);
constexpr std::size_t kClockBytes = sizeof(SimDataRecord::utcTimeSec);

// Whether anything but the bridge's clock differs.
bool ValuesDiffer(const SimDataRecord& a, const SimDataRecord& b) {
    const auto x = RecordBytes(a);
    const auto y = RecordBytes(b);
    // Compares the bytes before the clock field and the bytes after it. A record that differs only
    // in its clock therefore does not count as moving values.
    return std::memcmp(x.data(), y.data(), kClockOffset) != 0 ||
           std::memcmp(x.data() + kClockOffset + kClockBytes, y.data() + kClockOffset + kClockBytes,
                       kSimDataRecordBytes - kClockOffset - kClockBytes) != 0;
}

bool SameRecord(const SimDataRecord& a, const SimDataRecord& b) {
    // Compares whole records, clock included, so sameAsBefore counts only answers identical to the
    // one just before.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The value below which a share `p` of the sorted `values` lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double p) {
    // Nearest-rank percentile. With 10 sorted values, p 0.99 gives ceil(9.9) = 10, which is index
    // 9, the largest; p 0.5 gives rank 5, which is index 4. With one value the clamp makes every p
    // pick it.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

CheckResult CheckFlow(VeskConnection& connection, double seconds) {
    const auto start = DoctorClock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<double> answerMs;
    int sameAsBefore = 0;
    bool valuesChange = false;
    // The first record is the baseline for ValuesDiffer; previous is compared only from the second
    // record on, so its zero start is never used.
    std::optional<SimDataRecord> first;
    SimDataRecord previous{};
    // Starts at the beginning, so a clock that never changes is reported as still for the whole
    // run.
    auto clockMoved = start;
    // The do-while fetches at least one record even for zero or negative seconds. This keeps
    // sorted non-empty for Percentile and back() below.
    do {
        const auto asked = DoctorClock::now();
        const auto record = connection.FetchRecord(kDoctorAnswerTimeoutMs);
        if (!record) {
            return Failed("the bridge stopped answering after " + std::to_string(answerMs.size()) +
                              " records",
                          {NumberFigure("records", static_cast<double>(answerMs.size()))},
                          {"the bridge ended, or the network between the PCs broke: check again, "
                           "and look at the bridge's window"});
        }
        // Times only the request and its answer, from just before FetchRecord to just after it.
        answerMs.push_back(MillisecondsSince(asked));
        if (!first) {
            first = *record;
        } else {
            if (SameRecord(previous, *record)) ++sameAsBefore;
            valuesChange = valuesChange || ValuesDiffer(*first, *record);
            // Marks the moment the clock value last changed, so clockStill measures the time since
            // the most recent change, not the total.
            if (record->utcTimeSec.Get() != previous.utcTimeSec.Get())
                clockMoved = DoctorClock::now();
        }
        previous = *record;
    } while (DoctorClock::now() < end);
    const double elapsed = std::chrono::duration<double>(DoctorClock::now() - start).count();
    const double clockStill =
        std::chrono::duration<double>(DoctorClock::now() - clockMoved).count();
    std::vector<double> sorted = answerMs;
    std::sort(sorted.begin(), sorted.end());
    // The rate uses the real elapsed time, which overshoots the requested seconds by at most the
    // last answer's duration.
    const double perSecond = static_cast<double>(answerMs.size()) / elapsed;
    const double p50 = Percentile(sorted, 0.50);
    const double p99 = Percentile(sorted, 0.99);
    const double most = sorted.back();

    CheckResult check =
        Passed(Fixed(perSecond, 1) + " records a second (" + std::to_string(answerMs.size()) +
                   " in " + Fixed(elapsed, 1) + " s), " + std::to_string(sameAsBefore) +
                   " the same as the one before; answer time p50 " + Fixed(p50, 1) + " ms, p99 " +
                   Fixed(p99, 1) + " ms, max " + Fixed(most, 1) + " ms; the values " +
                   (valuesChange ? "change" : "do not change"),
               {NumberFigure("records", static_cast<double>(answerMs.size())),
                NumberFigure("seconds", elapsed), NumberFigure("recordsPerSecond", perSecond),
                NumberFigure("sameAsBefore", sameAsBefore), NumberFigure("answerP50Ms", p50),
                NumberFigure("answerP99Ms", p99), NumberFigure("answerMaxMs", most),
                FlagFigure("valuesChange", valuesChange),
                NumberFigure("bridgeClockStillSeconds", clockStill)});
    // Each problem turns the whole check into a failure and adds its advice. Several problems can
    // pile up in one check.
    const auto problem = [&check](std::string advice) {
        check.verdict = Verdict::kFailed;
        check.advice.push_back(std::move(advice));
    };
    // A stopped clock explains still values and a low rate by itself, so those two checks are
    // skipped here.
    if (clockStill >= kClockStillSeconds) {
        problem("the bridge's clock in the records stood still for the last " +
                Fixed(clockStill, 1) +
                " s: the bridge has lost the simulator (closed, hung, or loading a flight); it "
                "connects again by itself once the simulator answers, and its window says "
                "\"Waiting for FSUIPC connection\" meanwhile");
    } else {
        if (!valuesChange) {
            problem(
                "the values did not change: the simulator is paused or in its menus, or the "
                "aircraft stands still with everything off; unpause it, or check again in flight");
        }
        if (perSecond < kFewestPerSecond) {
            problem("records come more slowly than the bridge publishes them (about " +
                    Fixed(kExpectedPerSecond, 0) +
                    " a second): the network delays the answers, or "
                    "the simulator PC is so busy that the bridge polls late");
        }
    }
    // The p99 spike check runs in both branches, since delays on the network do not depend on the
    // simulator link.
    if (p99 >= kSpikeMs) {
        problem("answers are held up on the way, " + Fixed(p99, 0) +
                " ms and more: a Wi-Fi link "
                "in power saving does this; turn power saving off for the Wi-Fi adapter, or use a "
                "cable");
    }
    return check;
}
