// What the Winsock and BSD socket implementations share: IPv4 addresses and name
// resolution are the same calls on both. It brings the system's socket headers, so only
// what links fsv_system sees it (and tests reaching below the seam); logic includes
// socket_api.h.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#endif

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/socket_api.h"

// `address` and `port` in host byte order, as a socket address.
inline sockaddr_in Ipv4SocketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = htonl(address);
    return ipv4;
}

// A socket address as an address and port in host byte order.
inline Ipv4Endpoint EndpointOf(const sockaddr_in& ipv4) {
    return {ntohl(ipv4.sin_addr.s_addr), ntohs(ipv4.sin_port)};
}

// The first IPv4 address of `host` (a name or a dotted address), in host byte order;
// nothing when it cannot be resolved.
inline std::optional<std::uint32_t> ResolveIpv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, found->ai_addr, sizeof ipv4);
    freeaddrinfo(found);
    return ntohl(ipv4.sin_addr.s_addr);
}
