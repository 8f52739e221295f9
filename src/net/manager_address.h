#pragma once
// How a manager is named where the operator names one (typed, or on a command line): a host,
// with a port after it when the manager listens elsewhere than at the configured port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ManagerAddress {
    std::string host;
    std::optional<uint16_t> port; // the configured port when none is given
    bool operator==(const ManagerAddress&) const = default;
};

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; a bare IPv6 address (more than
// one colon) is a host without a port. None for an empty host or a port outside 1-65535.
std::optional<ManagerAddress> ParseManagerAddress(std::string_view text);
