#pragma once
// What the desktop is told, in words: the events one load (or one round of progress answers)
// brought, folded into one notice, and the notices of a connection lost and restored. Plain
// functions of plain values; the preferences say which events are told at all.

#include "details/last_error_index.h"
#include "settings/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JobCompleted {
    std::string job;
    int64_t frames = 0;             // the frames the job asked for
    std::optional<int64_t> elapsed; // milliseconds from its start, when known
    bool operator==(const JobCompleted&) const = default;
};

// A server that failed on a job since the queue was last looked at.
struct ServerFailed {
    std::string job;
    std::string server;
    int32_t state = 0;               // 12 or 17
    std::optional<LastError> reason; // what the job's log said, when it was already known
    bool operator==(const ServerFailed&) const = default;
};

struct QueueEvents {
    std::vector<JobCompleted> completed;
    std::vector<ServerFailed> failed;
    bool Empty() const { return completed.empty() && failed.empty(); }
};

enum class NoticeKind { Queue, ConnectionLost, ConnectionRestored };

struct Notice {
    NoticeKind kind = NoticeKind::Queue;
    std::string title; // the summary the desktop shows in bold
    std::string body;  // lines separated by '\n'; may be empty
    // The same words on one line, for the status bar when the desktop has no notification
    // service: "5 jobs completed: A, B, C and 2 more".
    std::string line;
    // The job the notice's default action selects: the first one it names; empty for the
    // connection's notices, which only bring the window up.
    std::string job;
    bool operator==(const Notice&) const = default;
};

// One notice for everything `events` holds that the preferences want told, failures first
// (they are what the operator has to act on); none when nothing is left to tell.
//   one job:     "Logo_Spin completed" / "33 frames in 00:12:34"
//   many jobs:   "5 jobs completed" / "A, B, C and 2 more"
//   one server:  "r1 failed on Shot" / "Failed rendering: frame 12, Out of memory, <stamp>"
//   many:        "3 servers failed" / "r1 on Shot (Out of memory), r2 on Shot (Failed
//                connection) and r3 on Logo (Failed rendering)"
// Both kinds: the two titles joined by ", ", each part a line of the body.
std::optional<Notice> QueueNotice(const QueueEvents& events, const Preferences& preferences);

// "Connection to farm-a lost", the transport's words as the body.
std::optional<Notice> ConnectionLostNotice(std::string_view manager, std::string_view error,
                                           const Preferences& preferences);
// "Connection to farm-a restored"; told under the same preference as the loss.
std::optional<Notice> ConnectionRestoredNotice(std::string_view manager,
                                               const Preferences& preferences);

// "A", "A and B", "A, B and C", "A, B, C and D", "A, B, C and 2 more": at most three names
// and a count of the rest, unless the rest is a single name, which is then shown.
std::string NameList(const std::vector<std::string>& names);

// A reason cut to `limit` bytes with "..." at the end, never in the middle of a UTF-8
// character and without the spaces before the cut; shorter texts as they are.
std::string CutReason(std::string_view text, size_t limit);
inline constexpr size_t kReasonShown = 40;
