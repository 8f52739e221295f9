// The two log line grammars, and reading a log file line by line in pieces.

#include "details/log_grammar.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A line holds its kind, the time, then the text. INI's text gives way to a fixed word, INF's is
// passed on, and PRG and ERR values are built from tags in whatever order they stand, the first of
// a repeated tag counting. TM is in milliseconds: 83000 gives 00:01:23. A missing tag leaves its
// place empty or zero.
TEST(JobLogRow, KindsTagsAndCuts) {
    struct Case {
        std::string line;
        std::optional<DetailRow> row;
    } cases[] = {
        {"INI 2026/12/20 10:00:00 anything at all",
         DetailRow{false, "2026/12/20 10:00:00", "Initialization"}},
        {"INF 2026/12/20 10:00:01 Frames 1 to 9",
         DetailRow{false, "2026/12/20 10:00:01", "Frames 1 to 9"}},
        {"PRG 2026/12/20 10:00:02 SR:render01 FR:12 TM:83000 PH:5",
         DetailRow{false, "2026/12/20 10:00:02", "Frame 12 completed by render01 in 00:01:23."}},
        {"PRG 2026/12/20 10:00:03 FR:4",
         DetailRow{false, "2026/12/20 10:00:03", "Frame 4 completed by  in 00:00:00."}},
        {"PRG 2026/12/20 10:00:04 FR:1 FR:2 SR:a SR:b",
         DetailRow{false, "2026/12/20 10:00:04", "Frame 1 completed by a in 00:00:00."}},
        {"ERR 2026/12/20 10:00:05 FR:7 SR:delta ER:Out of memory: textures",
         DetailRow{false, "2026/12/20 10:00:05",
                   "Server delta failed frame 7. Out of memory: textures"}},
        {"WRN 2026/12/20 10:00:06 a warning", std::nullopt},
        {"DBG 2026/12/20 10:00:07 debug", std::nullopt},
        {"INF 2026/12", DetailRow{false, "2026/12", ""}},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JobLogRow(c.line), c.row) << c.line;
    }
    // The server name alone is longer than the limit, so the value must come back cut to 127
    // characters rather than be refused.
    const std::string longError =
        "ERR 2026/12/20 10:00:05 FR:1 SR:" + std::string(200, 's') + " ER:" + std::string(300, 'e');
    const std::optional<DetailRow> cut = JobLogRow(longError);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->value.size(), 127u);
}

// Here the time comes first and the kind turns into a word before the text. Lines that open with a
// dash, or a space and a dash, make no row though they hold INF, and neither does an unlisted
// kind.
TEST(ServerLogRow, KindsAndContinuations) {
    struct Case {
        std::string line;
        std::optional<DetailRow> row;
    } cases[] = {
        {"2026/12/20 10:00:00 INF  Render server started",
         DetailRow{false, "2026/12/20 10:00:00", "Info: Render server started"}},
        {"2026/12/20 10:00:00 ERR  Frame 7 failed",
         DetailRow{false, "2026/12/20 10:00:00", "Error: Frame 7 failed"}},
        {"2026/12/20 10:00:00 WRN  slow", DetailRow{false, "2026/12/20 10:00:00", "Warning: slow"}},
        {"2026/12/20 10:00:00 DBG  retry", DetailRow{false, "2026/12/20 10:00:00", "Debug: retry"}},
        {"2026/12/20 10:00:00 XYZ  other", std::nullopt},
        {" - 2026/12/20 INF  continuation", std::nullopt},
        {"-2026/12/20 10:00:00 INF  dash", std::nullopt},
        {"2026/12/20 10:00:00 INF", DetailRow{false, "2026/12/20 10:00:00", "Info: "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerLogRow(c.line), c.row) << c.line;
    }
}

TEST(ReadLogLines, CutsLinesAndTakesLongOnesInPieces) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/x.log";
    // Five lines give six pieces, as the 300 L's split into 255 and 45. The last line has no line
    // end and must still be handed over.
    WriteWholeFile(path, "one\r\ntwo\n" + std::string(300, 'L') + "\n" + std::string(254, 'k') +
                             "\ntail");
    std::vector<std::string> lines;
    // Each view is copied, so the checks do not depend on the reader's buffer after the call.
    ASSERT_TRUE(ReadLogLines(path, [&](std::string_view l) { lines.emplace_back(l); }));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], std::string(255, 'L')); // a piece of 255 characters
    EXPECT_EQ(lines[3], std::string(45, 'L'));
    EXPECT_EQ(lines[4], std::string(254, 'k')); // 254 and its line end fit one piece
    EXPECT_EQ(lines[5], "tail");
    // A missing file shows in the return value, which tells it from an empty log.
    EXPECT_FALSE(ReadLogLines(path + ".missing", [](std::string_view) {}));
}

} // namespace
