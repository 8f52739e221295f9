// The log tab's index made while a log is received, on a thread of its own that reads back what
// was appended: over random logs received in random parts, some cut short, some grown by another
// writer before they are shown, it holds the rows that indexing the file afresh gives, and each
// row reads as the eager reader hands its line over.

#include "details/log_grammar.h"
#include "details/log_index.h"
#include "net/log_cache.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lines of both grammars and of neither, CR LF and LF, lone CRs, empty lines, lines longer than a
// piece (some of exactly a piece), and no line end at all now and then.
std::string RandomText(std::mt19937& random, size_t bytes) {
    const char* const starts[] = {"PRG 2026/12/20 10:00:00 FR:1 SR:a",
                                  "INF 2026/12/20 10:00:01 info",
                                  "INI 2026/12/20 10:00:01 Job initialized",
                                  "ERR 2026/12/20 10:00:02 FR:2 ER:bad",
                                  "XYZ 2026/12/20 10:00:03 other",
                                  "2026/12/20 10:00:04 INF  server",
                                  " - continued",
                                  "",
                                  "PR"};
    std::string text;
    while (text.size() < bytes) {
        text += starts[random() % 9];
        const auto kind = random() % 16;
        const size_t more = kind == 0 ? 200 + random() % 600 : kind == 1 ? 230 : random() % 40;
        for (size_t i = 0; i < more; ++i) {
            text += random() % 61 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
        }
        text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    text.resize(std::min(text.size(), bytes));
    return text;
}

void AppendToFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The lines of the file that make rows, as the eager reader hands them over.
std::vector<std::string> EagerLines(const std::string& path, const LogGrammar& grammar) {
    std::vector<std::string> lines;
    ReadLogLines(path, [&](std::string_view line) {
        if (grammar.shown(line)) {
            lines.emplace_back(line);
        }
    });
    return lines;
}

std::vector<std::string> IndexedLines(const LogIndex& index) {
    std::vector<std::string> lines(index.RowCount());
    for (size_t row = 0; row < lines.size(); ++row) {
        EXPECT_TRUE(index.ReadRow(row, lines[row])) << row;
    }
    return lines;
}

// A receive of `text` into the cache file at `path`, in parts of random sizes; cut short after
// `cutAt` bytes when that is less than all of it.
void Receive(std::mt19937& random, const std::string& path, LogKind kind, std::string_view text,
             size_t cutAt) {
    LogAppend append(path, kind);
    ASSERT_TRUE(append.Opened());
    const std::string_view arrived = text.substr(0, cutAt);
    for (size_t at = 0; at < arrived.size();) {
        const size_t part = std::min<size_t>(arrived.size() - at, 1 + random() % 40000);
        ASSERT_TRUE(append.Append(arrived.data() + at, part));
        at += part;
    }
    append.Finish(cutAt >= text.size());
}

TEST(LogReceiveIndex, HoldsTheRowsOfTheFileAsReceived) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(20261221);
    LogIndex shown; // the log tab's index, kept from one look to the next
    for (int round = 0; round < 80; ++round) {
        const bool job = round % 2 == 0;
        const LogGrammar& grammar = job ? kJobLogGrammar : kServerLogGrammar;
        const LogKind kind = job ? LogKind::Job : LogKind::Server;
        const std::string path =
            dir.path().toStdString() + "/" + std::to_string(round % 3) + ".log";
        std::remove(path.c_str());
        shown.Clear();
        for (int fetch = 0; fetch < 3; ++fetch) {
            // now and then more than the indexer is woken for while the receive goes on
            const size_t bytes = random() % 40 == 0  ? 2500000
                                 : random() % 5 == 0 ? 100000 + random() % 200000
                                                     : random() % 3000;
            const std::string text = RandomText(random, bytes);
            const bool cut = random() % 5 == 0;
            Receive(random, path, kind, text, cut ? random() % (text.size() + 1) : text.size());
            if (random() % 4 == 0) {
                AppendToFile(path, RandomText(random, random() % 2000)); // grown since
            }
            if (random() % 3 == 0) {
                continue; // not looked at until the next fetch has appended to it
            }
            const std::vector<std::string> eager = EagerLines(path, grammar);
            EXPECT_TRUE(shown.Refresh(path, grammar).readable || eager.empty());
            ASSERT_TRUE(IndexedLines(shown) == eager) << "round " << round << " fetch " << fetch;
            LogIndex afresh;
            afresh.Refresh(path, grammar);
            ASSERT_EQ(afresh.RowCount(), shown.RowCount()) << "round " << round;
        }
    }
}

} // namespace
