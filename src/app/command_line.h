#pragma once
// The program's command line: --help, --version, and --manager HOST[:PORT], which connects to
// that manager at start as the manager box would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QCoreApplication;

struct ManagerAddress {
    std::string host;
    std::optional<uint16_t> port; // the configured port when none is given
    bool operator==(const ManagerAddress&) const = default;
};

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; a bare IPv6 address (more than
// one colon) is a host without a port. None for an empty host or a port outside 1-65535.
std::optional<ManagerAddress> ParseManagerAddress(std::string_view text);

struct CommandLine {
    std::optional<ManagerAddress> manager;
};

// Parses the application's arguments. --help and --version print and end the program there, as
// a bad option does with its message (exit code 1).
CommandLine ParseCommandLine(const QCoreApplication& app);
