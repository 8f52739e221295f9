// Finding a text in a log tab's rows, against its plain meaning: a row is found when its label or
// its value, as the tab shows them, holds the text, the letters A to Z of either case alike. The
// search looks in the lines' bytes and parses only some rows; these cases hunt for a row it
// would miss or one it would find wrongly.

#include "details/log_grammar.h"
#include "details/log_index.h"
#include "details/log_search.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Every kind of line of both grammars, each shown by its own: numbers the value writes in
// another form than the line ("FR:007" is frame 7, "TM:83000" is 00:01:23), a frame below zero,
// missing tags, lines that make no row but hold the texts looked for, a long line taken in
// pieces, CR LF, bytes beyond ASCII, and a value that looks like an error but is not one.
std::string JobLog() {
    return "ERR 2026/12/20 09:00:00 FR:1 SR:delta ER:disk full on DELTA\n"
           "INI 2026/12/20 10:00:00 Job initialized for alice\n"
           "INF 2026/12/20 10:00:01 Frames 1 to 90, every 1\n"
           "PRG 2026/12/20 10:00:02 FR:12 TM:83000 SR:render01 PH:5\n"
           "PRG 2026/12/20 10:00:03 FR:007 TM:-5 SR:Render02\n"
           "PRG 2026/12/20 10:00:03 FR:4\n"
           "ERR 2026/12/20 10:00:04 FR:-3 SR:delta ER:Out of memory\r\n"
           "ERR 2026/12/20 10:00:04 SR:echo\n"
           "WRN 2026/12/20 10:00:05 delta render01 overheated\n"
           "INF 2026/12/20 10:00:06 Server fake failed frame 1. a trick\n"
           "INF 2026/12/20 10:00:07 caf\xe9 cr\xc3\xa8me\n"
           "INF 2026/12\n"
           "PRG 2026/12/20 10:00:08 SR:render03 TM:3723000 FR:90 PH:77\n"
           // 255 characters, then the rest of the line as a row of its own
           "INF 2026/12/20 10:00:09 " +
           std::string(231, 'a') +
           "PRG 2026/12/20 10:00:10 FR:5 TM:1000 SR:split\n"
           "ERR 2026/12/20 23:59:59 FR:90 SR:delta ER:the last line, no line end";
}

const char* const kServerLog = "2026/12/20 10:00:00 INF  Render server started\n"
                               "2026/12/20 10:00:01 ERR  Frame 7 failed\r\n"
                               "2026/12/20 10:00:02 WRN  slow disk\n"
                               "2026/12/20 10:00:03 DBG  retry 3\n"
                               "2026/12/20 10:00:04 XYZ  other kind: Frame 7 failed\n"
                               " - 2026/12/20 10:00:04 ERR  continuation Frame 7 failed\n"
                               "-2026/12/20 10:00:04 ERR  dash\n"
                               "2026/12/20 10:00:05 INF  Error: not really one\n"
                               "2026/12/20 10:00:06 ERR\n"
                               "2026/12/20 10:00:07 INF  caf\xe9\n"
                               "2026/12/20 10:00:08 ERR  GPU overheated";

struct Row {
    int row;
    DetailRow texts;
    bool error;
};

// The rows the tab shows, from reading every line and parsing it, with whether each is an
// error row as the tab shows it: an ERR line of a job log, an "Error: " value of a server log.
std::vector<Row> ShownRows(const std::string& path, const LogGrammar& grammar) {
    std::vector<Row> rows;
    DetailRow texts;
    EXPECT_TRUE(ReadLogLines(path, [&](std::string_view line) {
        if (grammar.row(line, texts)) {
            const bool error = grammar.row == kJobLogGrammar.row
                                   ? line.substr(0, 3) == "ERR"
                                   : texts.value.rfind("Error: ", 0) == 0;
            rows.push_back({static_cast<int>(rows.size()), texts, error});
        }
    }));
    return rows;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return s;
}

std::vector<int> Holding(const std::vector<Row>& rows, const std::string& text) {
    std::vector<int> found;
    const std::string t = Lower(text);
    for (const Row& r : rows) {
        if (!t.empty() && (Lower(r.texts.label).find(t) != std::string::npos ||
                           Lower(r.texts.value).find(t) != std::string::npos)) {
            found.push_back(r.row);
        }
    }
    return found;
}

class LogSearchTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.path().toStdString() + "/" + name;
        WriteWholeFile(path, text);
        return path;
    }
    static void Append(const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    QTemporaryDir dir_;
};

// Every piece of every text the rows show, in both cases, and texts that only the lines hold
// or that run across what a row writes and its line's own words: found exactly where the rows
// show them.
TEST_F(LogSearchTest, FindsWhatTheRowsShowAndNothingElse) {
    const struct {
        const char* name;
        std::string text;
        LogGrammar grammar;
        std::vector<std::string> more;
    } logs[] = {
        {"job.log", JobLog(), kJobLogGrammar, {"FR:",       "TM:",
                                               "SR:",       "PH:5",
                                               "ER:",       "PRG",
                                               "INF 2026",  "frame 12 completed",
                                               "00:01:23.", "in 00:00:00.",
                                               "frame 7.",  "frame -3. out",
                                               "frame 0. ", "frame 1. a trick",
                                               "01:02:03",  "Initialization",
                                               "initializ", "n 01",
                                               ". ",        "13 10:00",
                                               "\t",        "caf\xe9",
                                               "CAF\xc9",   "CR\xc3\xa8ME",
                                               "aaaaaPRG",  "10:00:09",
                                               "overheated"}},
        {"server.log",
         kServerLog,
         kServerLogGrammar,
         {"Info: Render", "error: frame", "Error: Error", "Info: Error: not", "ERR", "WRN",
          "Warning: slow", "debug: retry 3", "other kind", "continuation", "dash",
          "Error: ", "caf\xe9", "CAF\xc9", ": gpu"}},
    };
    for (const auto& log : logs) {
        const std::string path = Write(log.name, log.text);
        LogIndex index;
        ASSERT_TRUE(index.Refresh(path, log.grammar).readable);
        const std::vector<Row> rows = ShownRows(path, log.grammar);
        ASSERT_EQ(index.RowCount(), rows.size()) << log.name;

        std::set<std::string> texts(log.more.begin(), log.more.end());
        for (const Row& r : rows) {
            for (const std::string& t : {r.texts.label, r.texts.value}) {
                for (size_t at = 0; at < t.size(); ++at) {
                    for (size_t length : {1, 2, 4, 9, 30}) {
                        texts.insert(t.substr(at, length));
                        texts.insert(Upper(t.substr(at, length)));
                    }
                }
            }
        }
        for (const std::string& text : texts) {
            LogSearch search;
            search.Find(index, text);
            EXPECT_EQ(search.Rows(), Holding(rows, text)) << log.name << ": \"" << text << "\"";
        }

        std::vector<int> errors;
        EXPECT_TRUE(FindErrorRows(index, 0, errors));
        std::vector<int> expected;
        for (const Row& r : rows) {
            if (r.error) {
                expected.push_back(r.row);
            }
        }
        EXPECT_FALSE(expected.empty()) << log.name;
        EXPECT_EQ(errors, expected) << log.name;
    }
}

// 12,000 lines, several large reads: "zebra" in the first and last rows only, "render8" only in
// some ERR rows and in lines that make no rows, and the last line without its line end.
std::string LargeLog() {
    std::string text = "INF 2026/12/20 10:00:00 zebra at the start\n";
    for (int i = 1; i < 12000; ++i) {
        text += "PRG 2026/12/20 10:00:00 FR:" + std::to_string(i) +
                " TM:" + std::to_string(i * 37) + " SR:render" + std::to_string(i % 7) +
                std::string(static_cast<size_t>(i % 13), ' ') + "\n";
        if (i % 997 == 0) {
            text += "WRN 2026/12/20 10:00:00 render8 only in lines that make no rows\n";
            text += "ERR 2026/12/20 10:00:00 FR:" + std::to_string(i) + " SR:render8 ER:lost\n";
        }
    }
    return text + "INF 2026/12/20 10:00:00 zebra at the end";
}

// A log of many large reads: the places the file is read in pieces fall everywhere in a line,
// and a text standing once, at the very start or end, is found there.
TEST_F(LogSearchTest, FindsAcrossTheReadsOfALargeLog) {
    const std::string path = Write("big.log", LargeLog());
    LogIndex index;
    ASSERT_TRUE(index.Refresh(path, kJobLogGrammar).readable);
    const std::vector<Row> rows = ShownRows(path, kJobLogGrammar);
    for (const char* t : {"zebra", "ZEBRA AT THE END", "render8", "render3 in", "lost",
                          "frame 11999 ", "only in lines", "a"}) {
        LogSearch search;
        search.Find(index, t);
        EXPECT_EQ(search.Rows(), Holding(rows, t)) << t;
    }
    LogSearch zebra;
    zebra.Find(index, "zebra");
    EXPECT_EQ(zebra.Rows(), (std::vector<int>{0, static_cast<int>(rows.size()) - 1}));
}

// A search taken a piece at a time, as the window takes it between its events, finds what a
// search at once finds, whatever comes between two pieces: the same text again, a longer one,
// a narrowing, rows a fetch added.
TEST_F(LogSearchTest, FindsThePiecesAtATimeAsAtOnce) {
    const std::string path = Write("pieces.log", LargeLog());
    LogIndex index;
    ASSERT_TRUE(index.Refresh(path, kJobLogGrammar).readable);
    auto fresh = [&](const char* text) {
        LogSearch s;
        s.Find(index, text);
        return s.Rows();
    };
    auto piece = [] { return false; };
    auto rest = [&](LogSearch& s) {
        int pieces = 1;
        while (!s.Continue(index, piece)) {
            ++pieces;
        }
        return pieces;
    };
    const struct {
        const char* first;  // searched for one piece
        const char* second; // then searched for to the end
    } cases[] = {
        {"render8", "render8"},        // the same text again goes on
        {"zebra", "zebra at the end"}, // typed on before the shorter was done
        {"render", nullptr},           // done, then narrowed (below)
    };
    for (const auto& c : cases) {
        LogSearch search;
        search.Start(index, c.first);
        ASSERT_FALSE(search.Continue(index, piece)) << c.first;
        if (c.second == nullptr) {
            rest(search);
            search.Start(index, "render8");
            EXPECT_GE(rest(search), 2);
            EXPECT_EQ(search.Rows(), fresh("render8"));
            continue;
        }
        search.Start(index, c.second);
        EXPECT_GE(rest(search), 2) << c.second;
        EXPECT_EQ(search.Rows(), fresh(c.second)) << c.second;
    }

    // the last line finished and a row added between two pieces
    LogSearch search;
    search.Start(index, "zebra");
    ASSERT_FALSE(search.Continue(index, piece));
    Append(path, " and on\nINF 2026/12/20 10:00:00 a zebra appended\n");
    const LogIndex::Update update = index.Refresh(path, kJobLogGrammar);
    ASSERT_TRUE(update.appended);
    search.Grew(index, update.kept);
    rest(search);
    EXPECT_EQ(search.Rows(), fresh("zebra"));
    EXPECT_EQ(search.Rows().size(), 3u);
}

// Typing on narrows what was found, typing back widens it, and rows a fetch adds are searched
// too: each time what a search from nothing finds.
TEST_F(LogSearchTest, NarrowsAndGrowsAsAFreshSearchWould) {
    std::string first;
    for (int i = 0; i < 400; ++i) {
        first += "PRG 2026/12/20 10:00:00 FR:" + std::to_string(i) + " TM:1000 SR:render" +
                 std::to_string(i % 12) + "\n";
    }
    const std::string path = Write("grow.log", first + "ERR 2026/12/20 10:00:00 FR:1 SR:rend");
    LogIndex index;
    ASSERT_TRUE(index.Refresh(path, kJobLogGrammar).readable);
    auto fresh = [&](const std::string& text) {
        LogSearch s;
        s.Find(index, text);
        return s.Rows();
    };
    LogSearch search;
    for (const char* typed : {"r", "re", "ren", "rend", "render", "render1", "render11", "render1",
                              "render", "Render", "frame 3", "frame 39", "frame 3", ""}) {
        search.Find(index, typed);
        EXPECT_EQ(search.Rows(), fresh(typed)) << typed;
    }
    EXPECT_TRUE(search.Rows().empty());

    // the last line finished and more added: the rows kept, the last one parsed again
    search.Find(index, "render1");
    const size_t before = index.RowCount();
    Append(path, "er10 ER:lost\nPRG 2026/12/20 10:00:00 FR:401 TM:1 SR:render10\n");
    const LogIndex::Update update = index.Refresh(path, kJobLogGrammar);
    ASSERT_TRUE(update.appended);
    EXPECT_EQ(update.kept, before - 1);
    search.Grew(index, update.kept);
    EXPECT_TRUE(search.Continue(index, [] { return true; }));
    EXPECT_EQ(search.Rows(), fresh("render1"));
    EXPECT_EQ(search.Rows().back(), static_cast<int>(index.RowCount()) - 1);
    EXPECT_TRUE(search.Found(static_cast<int>(index.RowCount()) - 2)); // "render10 ER:lost"

    // another file: searched from its start
    WriteWholeFile(path, "INF 2026/12/20 10:00:00 render1 alone\n");
    ASSERT_FALSE(index.Refresh(path, kJobLogGrammar).appended);
    search.Renew(index);
    EXPECT_TRUE(search.Continue(index, [] { return true; }));
    EXPECT_EQ(search.Rows(), std::vector<int>{0});
}

} // namespace
