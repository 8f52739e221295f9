// How a manager is named in the manager box and on the command line.

#include "net/manager_address.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Feeds ParseManagerAddress a table of typed addresses and checks that each gives host and port, a
// host alone, or no result.
TEST(ManagerAddress, HostWithOrWithoutAPort) {
    using A = std::optional<ManagerAddress>;
    // A port has to be plain digits from 1 to 65535, so 1 and 65535 pass while 0 and 65536 do not.
    // Brackets are stripped from the host, and a colon with nothing after it is refused rather
    // than read as no port.
    const std::pair<const char*, A> cases[] = {
        {"render-mgr-01", ManagerAddress{"render-mgr-01", std::nullopt}},
        {"render-mgr-01:1711", ManagerAddress{"render-mgr-01", 1711}},
        {"10.0.0.5:65535", ManagerAddress{"10.0.0.5", 65535}},
        {"10.0.0.5:1", ManagerAddress{"10.0.0.5", 1}},
        {"[::1]:1710", ManagerAddress{"::1", 1710}},
        {"[127.0.0.1]:1711", ManagerAddress{"127.0.0.1", 1711}},
        {"[fe80::1]", ManagerAddress{"fe80::1", std::nullopt}},
        {"fe80::1", ManagerAddress{"fe80::1", std::nullopt}}, // bare IPv6: no port
        {"", std::nullopt},
        {":1710", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:99999999999", std::nullopt},
        {"host:17x", std::nullopt},
        {"host:-1", std::nullopt},
        {"host: 1711", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
        {"[::1]:", std::nullopt},
        {"[]:1710", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseManagerAddress(text), expected) << text;
    }
}

} // namespace
