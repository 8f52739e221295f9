// Lines held: the counting rule both ends of a log transfer share.

#include "proto/log_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogReadCounter, CountsReadsOfAtMost511Characters) {
    struct Case {
        std::string text;
        int64_t reads;
    } cases[] = {
        {"", 0},
        {"\n", 1},
        {"one\ntwo\n", 2},
        {"no line end", 1},
        {std::string(510, 'a') + "\n", 1}, // up to 510 characters count once
        {std::string(511, 'a') + "\n", 2}, // 511 / 511 + 1
        {std::string(1022, 'a') + "\n", 3},
        {std::string(1022, 'a'), 2}, // a last line without a line end, rounded up
        {std::string(1023, 'a'), 3},
        {"a\r\nb", 2},
    };
    for (const Case& c : cases) {
        LogReadCounter whole;
        whole.Feed(c.text);
        EXPECT_EQ(whole.Reads(), c.reads) << c.text.size();
        // fed in small pieces, as a file arrives in chunks
        LogReadCounter pieces;
        for (size_t at = 0; at < c.text.size(); at += 7) {
            pieces.Feed(std::string_view(c.text).substr(at, 7));
        }
        EXPECT_EQ(pieces.Reads(), c.reads) << c.text.size();
        // skipping as many reads as were counted lands at the end
        EXPECT_EQ(OffsetAfterLogReads(c.text, c.reads), c.text.size());
    }
}

TEST(OffsetAfterLogReads, SkipsWholeReads) {
    const std::string text = "first\n" + std::string(600, 'x') + "\nlast\n";
    EXPECT_EQ(OffsetAfterLogReads(text, 0), 0u);
    EXPECT_EQ(OffsetAfterLogReads(text, 1), 6u);
    EXPECT_EQ(OffsetAfterLogReads(text, 2), 6u + 511);
    EXPECT_EQ(OffsetAfterLogReads(text, 3), 6u + 601);
    EXPECT_EQ(text.substr(OffsetAfterLogReads(text, 3)), "last\n");
    EXPECT_EQ(OffsetAfterLogReads(text, 99), text.size());
}

} // namespace
