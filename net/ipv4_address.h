// IPv4 addresses as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket_api.h"

// "192.168.1.20": four decimal numbers 0 to 255 separated by dots, as an address in
// host byte order. Nothing for any other text.
std::optional<std::uint32_t> ParseIpv4Address(std::string_view text);

// The listening address for a bind-address setting: "ANY" (exactly) is every local
// address (0); other text is read as an address; text that is not one gives the
// all-ones address, on which the bind then fails.
std::uint32_t BindAddressFromText(std::string_view text);

// "192.168.1.20", and with the port "192.168.1.20:51234".
std::string Ipv4Text(std::uint32_t address);
std::string EndpointText(const Ipv4Endpoint& endpoint);
