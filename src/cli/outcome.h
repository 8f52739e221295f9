#pragma once
// How a command ends: its exit status, and the one line standard error gets when it failed.

#include <string>
#include <utility>

namespace cli {

// The exit statuses, which scripts test.
inline constexpr int kSuccess = 0;
inline constexpr int kNotSo = 1;     // the thing asked for is not so: no such job or server, ...
inline constexpr int kNoManager = 2; // the manager cannot be reached, refused us, or was lost
inline constexpr int kRefused = 3;   // refused: a read-only session, a question answered No
inline constexpr int kUsage = 64;    // a usage error (sysexits' EX_USAGE)
inline constexpr int kInterrupted = 130; // SIGINT or SIGTERM during a command that is not a watch

struct Outcome {
    int status = kSuccess;
    std::string message; // empty: nothing to say

    static Outcome Ok() { return {}; }
    static Outcome Fail(int status, std::string message) { return {status, std::move(message)}; }
    bool Failed() const { return status != kSuccess; }
};

} // namespace cli
