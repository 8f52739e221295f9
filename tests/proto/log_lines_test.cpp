// Lines held: the counting rule both ends of a log transfer share.

#include "proto/log_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The counting rule read literally: text-mode reads of at most 511 characters, one character
// at a time, a CR LF being the one character LF. `pending` gets the bytes of the read under way
// at the end: one that is not complete, or that ends on a last CR, which a LF may yet follow.
int64_t LiteralReads(std::string_view text, size_t& pending) {
    int64_t reads = 0;
    size_t at = 0;
    size_t lastComplete = 0;
    while (at < text.size()) {
        size_t chars = 0;
        bool lineEnd = false;
        while (at < text.size() && chars < kLogReadChars && !lineEnd) {
            const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
            lineEnd = crlf || text[at] == '\n';
            at += crlf ? 2 : 1;
            ++chars;
        }
        ++reads;
        if ((lineEnd || chars == kLogReadChars) && text[at - 1] != '\r') {
            lastComplete = at;
        }
    }
    pending = text.size() - lastComplete;
    return reads;
}

// Text whose line feeds, CRs and long lines fall anywhere: most lines short, some longer than a
// read, some CR LF, some lone CRs.
std::string RandomLog(std::mt19937& random, size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        const auto kind = random() % 20;
        const size_t length = kind == 0   ? 400 + random() % 1200 // longer than a read, maybe
                              : kind == 1 ? 505 + random() % 12   // around one read
                                          : random() % 90;
        for (size_t i = 0; i < length; ++i) {
            text += random() % 97 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
        }
        text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    return text;
}

TEST(LogReadCounter, CountsReadsOfAtMost511Characters) {
    const std::string a510(510, 'a'), a511(511, 'a'), a1021(1021, 'a'), a1022(1022, 'a');
    struct Case {
        std::string text;
        int64_t reads;
    } cases[] = {
        {"", 0},
        {"\n", 1},
        {"one\ntwo\n", 2},
        {"no line end", 1},
        // a line of L characters and its line end: L / 511 + 1, whichever the line end
        {a510 + "\n", 1},
        {a510 + "\r\n", 1},
        {a511 + "\n", 2},
        {a511 + "\r\n", 2},
        {a1021 + "\n", 2},
        {a1021 + "\r\n", 2},
        {a1022 + "\n", 3},
        {a1022 + "\r\n", 3},
        // a last line without a line end: L / 511 rounded up
        {"x\r\n" + a1022, 3},
        {"x\r\n" + std::string(1023, 'a'), 4},
        // a CR that no LF follows is one character more
        {std::string(509, 'a') + "\rb\n", 2},
        {a511 + "\r", 2},
        {std::string(509, 'a') + "\r\r\n", 1},
        {"a\r\nb", 2},
    };
    for (const Case& c : cases) {
        LogReadCounter whole;
        whole.Feed(c.text);
        EXPECT_EQ(whole.Reads(), c.reads) << c.text.size();
        // fed in pieces, as a file arrives in chunks: 7 splits the CR LF after 510 characters,
        // 1 splits every one
        for (size_t piece : {size_t{7}, size_t{1}}) {
            LogReadCounter pieces;
            for (size_t at = 0; at < c.text.size(); at += piece) {
                pieces.Feed(std::string_view(c.text).substr(at, piece));
            }
            EXPECT_EQ(pieces.Reads(), c.reads) << c.text.size() << " in pieces of " << piece;
        }
        // skipping as many reads as were counted lands at the end
        EXPECT_EQ(OffsetAfterLogReads(c.text, c.reads), c.text.size());
    }
}

// The counter takes most lines a line feed at a time, 64 bytes at a time: over any text, in
// pieces of any size, it counts as the rule read literally does.
TEST(LogReadCounter, CountsAsTheLiteralRuleOverAnyText) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 200; ++round) {
        std::string text = RandomLog(random, random() % 6000);
        if (round % 5 == 0 && !text.empty()) {
            text.resize(random() % text.size()); // ends anywhere: inside a line, after a CR
        }
        size_t pending = 0;
        const int64_t reads = LiteralReads(text, pending);
        LogReadCounter counter;
        for (size_t at = 0; at < text.size();) {
            const size_t piece = std::min<size_t>(text.size() - at, 1 + random() % 700);
            counter.Feed(std::string_view(text).substr(at, piece));
            at += piece;
        }
        ASSERT_EQ(counter.Reads(), reads) << "round " << round;
        ASSERT_EQ(counter.PendingBytes(), pending) << "round " << round;
        ASSERT_EQ(OffsetAfterLogReads(text, reads), text.size()) << "round " << round;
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

    // a CR LF is taken whole, even as the last character a read has room for
    const std::string crlf = "first\r\n" + std::string(510, 'x') + "\r\nlast\r\n";
    EXPECT_EQ(OffsetAfterLogReads(crlf, 1), 7u);
    EXPECT_EQ(OffsetAfterLogReads(crlf, 2), 7u + 512);
    EXPECT_EQ(crlf.substr(OffsetAfterLogReads(crlf, 2)), "last\r\n");
}

} // namespace
