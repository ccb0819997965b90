// What stored blobs cost, over real loopback connections to the client service in this
// process, with blobs of the largest size (smaller ones fit in the loopback's buffers and
// show nothing): answers that clients do not take share the one stored blob, and uploads
// in progress stay within their one budget.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "net/service_settings.h"
#include "net/stored_blobs.h"
#include "tests/support/bytes.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/loopback_service.h"

namespace {

using Tag = std::array<std::uint8_t, 4>;

class BlobMemoryTest : public LoopbackServiceTest {
  protected:
    void SetUp() override {
        LoopbackServiceTest::SetUp();
        ASSERT_TRUE(StartService());
    }

    // "sFMCDATA20" with the length of `blob` and its first `sent` bytes.
    static Bytes StoreStart(const Bytes& blob, std::size_t sent) {
        return Join({Text("sFMCDATA20"), Le32(static_cast<std::uint32_t>(blob.size())),
                     Bytes(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(sent))});
    }
};

// Clients that ask for the blob and never take the answer hold no copy of it each.
TEST_F(BlobMemoryTest, AnswersNotTakenShareTheOneStoredBlob) {
    const Bytes blob(kMaxBlobBytes, 0x5A);
    auto storing = Connect();
    ASSERT_TRUE(storing->StoreFmcData(blob, Tag{1, 2, 3, 4}));
    ASSERT_TRUE(storing->PeekFmcData(kTimeoutMs));  // stored
    ResetLargeAllocationPeak();
    const std::size_t stored = LargeAllocationBytes();
    ASSERT_GE(stored, blob.size());

    std::vector<std::unique_ptr<VeskConnection>> readers;
    for (int i = 0; i < 8; ++i) {
        readers.push_back(Connect());
        ASSERT_TRUE(readers.back()->SendText("rFMCDATA20"));
        // The length arrived: the session has the answer in hand and is sending it.
        ASSERT_TRUE(readers.back()->ReceiveExactly(4, kTimeoutMs)) << i;
    }
    EXPECT_LT(LargeAllocationPeak() - stored, blob.size() / 2);
}

// With the bridge's own budget, three uploads of the largest blob at once, each held one
// byte short, need more than it holds: one ends at least, and the others complete.
TEST_F(BlobMemoryTest, UploadsThatWouldPassTheBudgetEnd) {
#ifdef _WIN32
    GTEST_SKIP() << "under Wine a blocking send that the peer's reset interrupts may never "
                    "return; the Linux configurations run this test";
#endif
    const Bytes blob(kMaxBlobBytes, 0x33);
    static_assert(kUploadBudgetBytes < 3 * kMaxBlobBytes);
    std::vector<std::unique_ptr<VeskConnection>> uploads;
    for (int i = 0; i < 3; ++i) {
        uploads.push_back(Connect());
        uploads.back()->Send(StoreStart(blob, blob.size() - 1));  // may end before all is sent
    }
    int ended = 0;
    for (auto& upload : uploads) {
        if (!upload->Send(Join({Bytes{0x33}, {9, 9, 9, 9}}))) {
            ++ended;
            continue;
        }
        const auto fetched = upload->FetchFmcData(kTimeoutMs).blob;  // answered after its store
        if (!fetched) {
            ++ended;
            continue;
        }
        EXPECT_EQ(fetched->bytes, blob);
    }
    EXPECT_GE(ended, 1);
}

}  // namespace
