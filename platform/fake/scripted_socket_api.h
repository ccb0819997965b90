// A SocketApi whose one connection delivers a scripted byte stream, in pieces of
// scripted sizes, and keeps each send's bytes. For feeding a client session without a
// network (unit tests, fuzzing).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/socket_api.h"

class ScriptedSocketApi final : public SocketApi {
public:
    // `incoming` arrives in pieces whose sizes cycle through `pieceSizes` (each at least
    // 1); after it the peer has closed.
    ScriptedSocketApi(std::span<const std::uint8_t> incoming, std::vector<std::size_t> pieceSizes);

    bool Startup(int*) override { return true; }
    void Cleanup() override {}
    SocketHandle OpenTcpSocket() override { return kNoSocket; }
    bool BindSocket(SocketHandle, std::uint32_t, std::uint16_t) override { return false; }
    bool ListenOn(SocketHandle, int) override { return false; }
    SocketHandle AcceptConnection(SocketHandle) override { return kNoSocket; }
    std::optional<std::uint32_t> ResolveIpv4Host(const std::string&) override {
        return std::nullopt;
    }
    bool ConnectTo(SocketHandle, std::uint32_t, std::uint16_t) override { return false; }
    std::int64_t ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) override;
    std::int64_t SendSome(SocketHandle socket, const void* bytes, std::size_t size) override;
    SocketWait WaitReadable(SocketHandle, int) override { return SocketWait::kReady; }
    void ShutdownReceiving(SocketHandle) override {}
    void ShutdownConnection(SocketHandle) override {}
    void CloseSocket(SocketHandle) override {}
    int LastSocketError() override { return 0; }
    bool IsTryAgain(int) override { return false; }
    bool IsAddressInUse(int) override { return false; }
    std::string ErrorText(int) override { return "scripted"; }

    // The bytes of every send, one entry a call, in order.
    const std::vector<std::vector<std::uint8_t>>& Sends() const { return m_sends; }

private:
    std::span<const std::uint8_t> m_incoming;
    std::vector<std::vector<std::uint8_t>> m_sends;
    std::vector<std::size_t> m_pieceSizes;
    std::size_t m_nextPiece = 0;
};
