/*
 * Checks the local-socket IPC wire format. Registered message numbers take the low 14 bits of the
 * FNV-1a hash of the name, with 0xC000 set, so they lie in 0xC000–0xFFFF. A message packet is an
 * 18-byte little-endian header followed by the area name. DecodeMessage refuses short packets and
 * packets whose length disagrees with the name length. Answers carry a signed result, and class
 * names are checked before they name a file.
 */
#include "platform/posix/posix_ipc_protocol.h"

#include <gtest/gtest.h>

namespace {

using namespace posix_ipc;

TEST(PosixIpcProtocolTest, MessageNumbersComeFromFnv1a) {
    // FNV-1a-32("a") = 0xE40C292C, "" = 0x811C9DC5 (published test vectors).
    EXPECT_EQ(RegisteredMessageNumber("a"), 0xC000u | (0xE40C292Cu & 0x3FFFu));
    EXPECT_EQ(RegisteredMessageNumber(""), 0xC000u | (0x811C9DC5u & 0x3FFFu));
}

TEST(PosixIpcProtocolTest, MessagePacketLayout) {
    const std::vector<std::uint8_t> packet =
        EncodeMessage({0x01020304, 0xC123, 0xC000, 0, "FsasmLib:IPC:1A2B:1"});
    // Bytes 0–3 hold the sequence low byte first, 4–5 hold 0xC123 as 23 C1, and 16–17 hold the
    // name length, 19.
    ASSERT_EQ(packet.size(), 18u + 19);
    EXPECT_EQ(packet[0], 0x04);
    EXPECT_EQ(packet[3], 0x01);
    EXPECT_EQ(packet[4], 0x23);
    EXPECT_EQ(packet[5], 0xC1);
    EXPECT_EQ(packet[16], 19);
    EXPECT_EQ(packet[17], 0);
    EXPECT_EQ(packet[18], 'F');
    const auto decoded = DecodeMessage(packet);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sequence, 0x01020304u);
    EXPECT_EQ(decoded->wParam, 0xC000u);
    EXPECT_EQ(decoded->areaName, "FsasmLib:IPC:1A2B:1");
}

TEST(PosixIpcProtocolTest, MalformedMessagesAreRefused) {
    std::vector<std::uint8_t> packet = EncodeMessage({7, 1, 2, 3, "abc"});
    // 17 bytes are one short of the header, so decoding fails.
    EXPECT_FALSE(DecodeMessage(std::span(packet).first(17)));
    packet.push_back(0);  // one byte more than the name length says
    EXPECT_FALSE(DecodeMessage(packet));
    // PeekSequence needs only the first 4 bytes, so it still reads the sequence from a packet
    // DecodeMessage refuses.
    EXPECT_EQ(PeekSequence(packet), 7u);
    EXPECT_FALSE(PeekSequence(std::span(packet).first(3)));
}

TEST(PosixIpcProtocolTest, AnswerCarriesASignedResult) {
    std::uint8_t packet[kAnswerBytes];
    EncodeAnswer({9, -2}, packet);
    EXPECT_EQ(packet[4], 0);
    const auto answer = DecodeAnswer(packet);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->sequence, 9u);
    EXPECT_EQ(answer->result, -2);
    EXPECT_FALSE(DecodeAnswer(std::span(packet).first(15)));
}

TEST(PosixIpcProtocolTest, ClassNamesCannotLeaveTheDirectory) {
    EXPECT_TRUE(IsUsableClassName("UIPCMAIN"));
    EXPECT_FALSE(IsUsableClassName(""));
    EXPECT_FALSE(IsUsableClassName(".."));
    EXPECT_FALSE(IsUsableClassName("../x"));
    // An embedded NUL is refused.
    EXPECT_FALSE(IsUsableClassName(std::string_view("a\0b", 3)));
}

}  // namespace
