// Allocations that fail inside the client service, over real loopback connections: the
// one session (or the one connection) they hit ends, and the bridge goes on serving.
// The program's allocation functions fail on request (tests/support/failing_allocation).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "net/stored_blobs.h"
#include "tests/support/bytes.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/loopback_service.h"

namespace {

using Tag = std::array<std::uint8_t, 4>;

// Larger than the session's piece of receiving, so that receiving it allocates.
constexpr std::size_t kLargeBlob = 100000;
constexpr std::size_t kLargeAllocation = 32 * 1024;

class AllocationFailureTest : public LoopbackServiceTest {
  protected:
    void SetUp() override {
        LoopbackServiceTest::SetUp();
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        g_fmcData = StoredBlobOf(Text("OLD"), {7, 7, 7, 7});
    }
    void TearDown() override {
        CancelAllocationFailure();
        LoopbackServiceTest::TearDown();
    }
    static StoredBlob Stored() {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        return {BytesOf(*g_fmcData), g_fmcData->Tag()};
    }
};

TEST_F(AllocationFailureTest, ABlobThatCannotBeReceivedEndsOnlyItsSession) {
    ASSERT_TRUE(StartService());
    auto bystander = Connect();
    ASSERT_TRUE(bystander->PeekFmcData(kTimeoutMs));
    auto storing = Connect();
    const Bytes blob(kLargeBlob, 0x42);

    FailNextAllocationElsewhereFrom(kLargeAllocation);
    storing->StoreFmcData(blob, Tag{1, 2, 3, 4});  // the bridge may close before it is all sent
    EXPECT_TRUE(storing->ClosedByPeer(kTimeoutMs));
    EXPECT_FALSE(AllocationFailurePending());  // the failure did happen

    // As for a store broken off: the blob empty, the tag as it was.
    const StoredBlob stored = Stored();
    EXPECT_TRUE(stored.bytes.empty());
    EXPECT_EQ(stored.tag, (Tag{7, 7, 7, 7}));
    // The others are served; a new client stores the same blob whole.
    EXPECT_TRUE(bystander->PeekFmcData(kTimeoutMs));
    auto next = Connect();
    ASSERT_TRUE(next->StoreFmcData(blob, Tag{1, 2, 3, 4}));
    const auto fetched = next->FetchFmcData(kTimeoutMs).blob;
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->bytes, blob);
}

// An answer takes no memory of its own for the blob: while no large allocation can be
// made, the blob is still served whole.
TEST_F(AllocationFailureTest, AnAnswerNeedsNoMemoryForACopyOfTheBlob) {
    ASSERT_TRUE(StartService());
    const Bytes blob(kLargeBlob, 0x42);
    auto storing = Connect();
    ASSERT_TRUE(storing->StoreFmcData(blob, Tag{1, 2, 3, 4}));
    ASSERT_TRUE(storing->PeekFmcData(kTimeoutMs));  // stored

    auto asking = Connect();
    FailNextAllocationElsewhereFrom(kLargeAllocation);
    const auto fetched = asking->FetchFmcData(kTimeoutMs).blob;
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->bytes, blob);
    EXPECT_TRUE(AllocationFailurePending());  // nothing large was allocated
}

// The first session thread starts, and the very next allocation of the thread that
// started it fails: the listener must have recorded that thread without allocating, and
// goes on accepting.
TEST_F(AllocationFailureTest, TheThreadThatStartsSessionsSurvivesAnAllocationFailure) {
    std::atomic<int> starts{0};
    ASSERT_TRUE(StartService({.startSession = [&](std::function<void()> body, std::thread* thread) {
        const bool started = StartSystemThread(std::move(body), thread);
        if (starts++ == 0) FailNextAllocationOnThisThread();
        return started;
    }}));
    auto first = Connect();
    ASSERT_TRUE(first->PeekFmcData(kTimeoutMs));
    // A connection may be turned away while memory lacks; a later one is served.
    bool served = false;
    for (int attempt = 0; attempt < 10 && !served; ++attempt) {
        auto later = Connect();
        served = later->PeekFmcData(kTimeoutMs).has_value();
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(first->PeekFmcData(kTimeoutMs));
}

}  // namespace
