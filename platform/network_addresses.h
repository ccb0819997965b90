// The seam to this PC's own IPv4 addresses: those at which clients on other PCs can
// reach it, for the status window to name.
//
// Implementations: posix (getifaddrs), win32 (GetAdaptersAddresses), fake (scripted, for
// tests). Both real ones keep what reachable_addresses.h keeps.
//
// Threads: any thread, also several at once. A read may take milliseconds (Windows asks
// every adapter): the window's thread leaves it to a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class NetworkAddresses {
  public:
    virtual ~NetworkAddresses() = default;

    // Success: the IPv4 addresses (host byte order) of the interfaces that are up, not
    // loopback ones, without link-local addresses (169.254/16), each once, in the order
    // the system lists its interfaces; empty when there is none (no network). Failure:
    // nothing, and the system's error code in *errorCode.
    virtual std::optional<std::vector<std::uint32_t>> ReadIpv4Addresses(int* errorCode) = 0;
};

std::unique_ptr<NetworkAddresses> MakeSystemNetworkAddresses();
