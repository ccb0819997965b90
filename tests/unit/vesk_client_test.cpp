// vesk-client over the scripted socket fake: a blob's length that the peer announces is
// received in pieces, and never beyond the bridge's blob cap.
#include <gtest/gtest.h>

#include "net/stored_blobs.h"
#include "platform/fake/scripted_socket_api.h"
#include "tests/support/bytes.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kTimeoutMs = 10000;
using Tag = std::array<std::uint8_t, 4>;

// A length no bridge announces ends the fetch at once, without waiting for (or making
// room for) the bytes said to follow, and closes the connection, whose next bytes could
// not be told apart from an answer.
TEST(VeskConnectionTest, AnAnnouncedLengthOverTheBlobCapEndsTheFetch) {
    for (const std::uint32_t announced : {0xFFFFFFFFu, kMaxBlobBytes + 1}) {
        SCOPED_TRACE(announced);
        ScriptedSocketApi sockets;
        const SocketHandle peer = sockets.AddPeer(Join({Le32(announced), Bytes(100, 0x55)}), {},
                                                  ScriptedSocketApi::PeerEnd::kStaysOpen);
        VeskConnection client(sockets, peer);
        const FetchedBlob fetched = client.FetchFmcData(kTimeoutMs);
        EXPECT_FALSE(fetched.blob.has_value());
        EXPECT_EQ(fetched.refusedLength, announced);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(sockets.Closed(peer));
        EXPECT_EQ(sockets.Sends(peer), std::vector<Bytes>{Text("rFMCDATA20")});
    }
}

TEST(VeskConnectionTest, ABlobOfExactlyTheCapArrivesWholeInPieces) {
    Bytes blob(kMaxBlobBytes);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ScriptedSocketApi sockets;
    // The length too comes in two pieces.
    const SocketHandle peer =
        sockets.AddPeer(Join({Le32(kMaxBlobBytes), blob, {1, 2, 3, 4}}), {3, 1 << 20});
    VeskConnection client(sockets, peer);
    const FetchedBlob fetched = client.FetchFmcData(kTimeoutMs);
    ASSERT_TRUE(fetched.blob.has_value());
    EXPECT_EQ(fetched.refusedLength, 0u);
    EXPECT_EQ(fetched.blob->bytes.size(), blob.size());
    EXPECT_TRUE(fetched.blob->bytes == blob);  // not printed whole when they differ
    EXPECT_EQ(fetched.blob->tag, (Tag{1, 2, 3, 4}));
}

}  // namespace
