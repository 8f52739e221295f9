// The words of the notices: one event and many folded into one notice, both kinds at once, the
// preferences that keep a kind quiet, and the connection's notices.

#include "notify/notice_texts.h"
#include "proto/records.h"

#include <gtest/gtest.h>

namespace {

// The starting point for the tests of quiet kinds, which switch off one preference at a time so
// that a missing notice can have only that cause.
Preferences AllOn() {
    Preferences p;
    p.notifyJobCompleted = p.notifyServerFailed = p.notifyConnectionLost = true;
    return p;
}

// The elapsed time is in milliseconds: 754'000 is 754 seconds, shown as 00:12:34. Left empty, it
// drops the "in ..." part and the notice gives the frames alone.
JobCompleted Done(std::string job, int64_t frames = 10, std::optional<int64_t> elapsed = {}) {
    return {std::move(job), frames, elapsed};
}

// Takes the server first, as the notices name it, although the record itself starts with the job.
// An empty error leaves the reason unset, and the notice then has just the words for the state,
// such as "Failed rendering".
ServerFailed Failed(std::string server, std::string job, std::string error = {},
                    int32_t state = kFailedRendering) {
    ServerFailed f{std::move(job), std::move(server), state, std::nullopt};
    if (!error.empty()) {
        // The frame and time are fixed, so a single failure's body reads "frame 12", the error and
        // then this time. With several failures only the error is quoted.
        f.reason = LastError{12, std::move(error), "21/12/2026 04:03:00"};
    }
    return f;
}

// Up to four names are written out; from five on, three are named and the rest counted, so A to E
// gives "A, B, C and 2 more". When both kinds occur, the failures lead, and the two parts are
// joined by a comma in the title, a line break in the body and a semicolon in the line.
TEST(NoticeTexts, EventsFoldIntoOneNotice) {
    struct Case {
        const char* what;
        QueueEvents events;
        const char* title;
        const char* body;
        // Left empty where the line is simply the title, a colon and the body; the check in the
        // loop then builds it.
        const char* line;
        // The job of the first failure if there is one, otherwise of the first completed job.
        const char* job;
    } cases[] = {
        {"a job completed",
         {{Done("Logo_Spin", 33, 754'000)}, {}},
         "Logo_Spin completed",
         "33 frames in 00:12:34",
         "Logo_Spin completed: 33 frames in 00:12:34",
         "Logo_Spin"},
        {"its elapsed time unknown, one frame",
         {{Done("Still", 1)}, {}},
         "Still completed",
         "1 frame",
         "Still completed: 1 frame",
         "Still"},
        {"two jobs", {{Done("A"), Done("B")}, {}}, "2 jobs completed", "A and B", "", "A"},
        {"four jobs: the fourth is named rather than counted",
         {{Done("A"), Done("B"), Done("C"), Done("D")}, {}},
         "4 jobs completed",
         "A, B, C and D",
         "",
         "A"},
        {"five jobs",
         {{Done("A"), Done("B"), Done("C"), Done("D"), Done("E")}, {}},
         "5 jobs completed",
         "A, B, C and 2 more",
         "5 jobs completed: A, B, C and 2 more",
         "A"},
        {"a server failed, the log's words known",
         {{}, {Failed("r1", "Shot", "Out of memory while loading textures")}},
         "r1 failed on Shot",
         "Failed rendering: frame 12, Out of memory while loading textures, 21/12/2026 04:03:00",
         "",
         "Shot"},
        {"a failed connection, nothing known of why",
         {{}, {Failed("r2", "Shot", "", kFailedConnection)}},
         "r2 failed on Shot",
         "Failed connection",
         "r2 failed on Shot: Failed connection",
         "Shot"},
        {"three servers: long reasons cut, unknown ones in the state's words",
         {{},
          {Failed("r1", "Shot", "Out of memory while loading textures for the hero's cape"),
           Failed("r2", "Shot", "", kFailedConnection), Failed("r3", "Logo", "Disk full")}},
         "3 servers failed",
         "r1 on Shot (Out of memory while loading textures...), r2 on Shot (Failed "
         "connection) and r3 on Logo (Disk full)",
         "",
         "Shot"},
        {"both kinds: the failures first, and their job is the one selected",
         {{Done("A"), Done("B")}, {Failed("r1", "Shot")}},
         "r1 failed on Shot, 2 jobs completed",
         "r1 failed on Shot: Failed rendering\n2 jobs completed: A and B",
         "r1 failed on Shot: Failed rendering; 2 jobs completed: A and B",
         "Shot"},
    };
    for (const Case& c : cases) {
        const std::optional<Notice> n = QueueNotice(c.events, AllOn());
        ASSERT_TRUE(n.has_value()) << c.what;
        EXPECT_EQ(n->kind, NoticeKind::Queue) << c.what;
        EXPECT_EQ(n->title, c.title) << c.what;
        EXPECT_EQ(n->body, c.body) << c.what;
        // Building the expected line from the actual title and body is enough, since both have
        // just been compared with the row.
        EXPECT_EQ(n->line, *c.line ? std::string(c.line) : n->title + ": " + n->body) << c.what;
        EXPECT_EQ(n->job, c.job) << c.what;
    }
}

TEST(NoticeTexts, ThePreferencesKeepAKindQuiet) {
    // One event of each kind, so that switching off either still leaves a notice, which must read
    // as if the other event had not happened.
    const QueueEvents both{{Done("A")}, {Failed("r1", "Shot")}};
    Preferences noCompleted = AllOn();
    noCompleted.notifyJobCompleted = false;
    EXPECT_EQ(QueueNotice(both, noCompleted)->line, "r1 failed on Shot: Failed rendering");
    Preferences noFailed = AllOn();
    noFailed.notifyServerFailed = false;
    EXPECT_EQ(QueueNotice(both, noFailed)->line, "A completed: 10 frames");
    // When the only event is of a quiet kind there is no notice at all, rather than an empty one;
    // the same holds for no events.
    EXPECT_FALSE(QueueNotice({{Done("A")}, {}}, noCompleted).has_value());
    EXPECT_FALSE(QueueNotice({}, AllOn()).has_value());

    Preferences noConnection = AllOn();
    // This one preference silences both connection notices, so nobody is told of a restored
    // connection whose loss was kept quiet.
    noConnection.notifyConnectionLost = false;
    EXPECT_FALSE(ConnectionLostNotice("farm-a", "reset", noConnection).has_value());
    EXPECT_FALSE(ConnectionRestoredNotice("farm-a", noConnection).has_value());
}

TEST(NoticeTexts, TheConnectionsNoticesNameTheManager) {
    // The reason has two line breaks in a row. The body keeps them, while the line, which must
    // stay a single line, has a space for each, hence the two spaces before "by peer".
    const Notice lost =
        *ConnectionLostNotice("farm-a:1711", "Connection reset\n\nby peer", AllOn());
    EXPECT_EQ(lost.kind, NoticeKind::ConnectionLost);
    EXPECT_EQ(lost.title, "Connection to farm-a:1711 lost");
    EXPECT_EQ(lost.body, "Connection reset\n\nby peer");
    EXPECT_EQ(lost.line, "Connection to farm-a:1711 lost: Connection reset  by peer");
    EXPECT_TRUE(lost.job.empty());
    // Without a reason the colon goes too, leaving the title alone.
    EXPECT_EQ(ConnectionLostNotice("farm-a", "", AllOn())->line, "Connection to farm-a lost");

    const Notice restored = *ConnectionRestoredNotice("farm-a", AllOn());
    EXPECT_EQ(restored.kind, NoticeKind::ConnectionRestored);
    EXPECT_EQ(restored.title, "Connection to farm-a restored");
    EXPECT_EQ(restored.line, restored.title);
    EXPECT_TRUE(restored.body.empty());
}

TEST(NoticeTexts, ReasonsAreCutBetweenCharacters) {
    EXPECT_EQ(CutReason("short", 40), "short");
    // A text of exactly the limit is left whole; cutting starts one byte beyond it.
    EXPECT_EQ(CutReason("abcdefghij", 10), "abcdefghij");
    // The limit includes the three dots, so eleven bytes cut to 10 keep the first seven.
    EXPECT_EQ(CutReason("abcdefghijk", 10), "abcdefg...");
    // "é" is two bytes; a cut after its first would leave half a character
    EXPECT_EQ(CutReason("abcdef\xC3\xA9xyz", 10), "abcdef...");
    // Here the two-byte character ends exactly at the seventh byte, so it fits and stays.
    EXPECT_EQ(CutReason("abcde\xC3\xA9xyzw", 10), "abcde\xC3\xA9...");
    // The first seven bytes are "abc" and four spaces; the spaces are dropped so that the dots
    // follow the word directly.
    EXPECT_EQ(CutReason("abc    defghijk", 10), "abc...");
}

} // namespace
