// The last error of each server in a job log, and reading only what a log gained since.

#include "details/last_error_index.h"
#include "net/queue_model.h"
#include "proto/records.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace {

// Builds one whole ERR line. The line end matters: the index takes a line only once its end is
// there, so text meant to look half written is spelled out by hand in the tests.
std::string Err(const std::string& stamp, const std::string& tags) {
    return "ERR " + stamp + " " + tags + "\n";
}

// Each test gets its own directory and an index that has read nothing. The index then lives
// through the whole test, so a second Refresh on it carries on from the first.
class LastErrors : public ::testing::Test {
  protected:
    void Write(const std::string& text) { WriteWholeFile(path_, text); }
    // Adds to the end of the same file, leaving the bytes before untouched, which is the growth
    // Refresh can follow without starting over. The file is closed before returning, so the next
    // Refresh sees the text. A failed open ends only this helper, not the calling test.
    void Append(const std::string& text) {
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Copies the entry out, so a missing server compares as nullopt and a mismatch needs no null
    // check in the test.
    std::optional<LastError> Find(std::string_view name) const {
        const LastError* e = index_.Find(name);
        return e != nullptr ? std::optional<LastError>(*e) : std::nullopt;
    }

    // Must stay declared before path_, whose initializer asks it for the directory.
    QTemporaryDir dir_;
    std::string path_ = dir_.path().toStdString() + "/Job.log";
    LastErrorIndex index_;
};

TEST_F(LastErrors, TheLastErrLineOfEachServerOverLogFixtures) {
    // The head is 24 characters, and 24 + 231 = 255, with no line end. An ERR written straight
    // after it therefore falls exactly on the start of the next piece and counts. After the 300
    // x's it does not: that line's head is 40 characters, so its first piece ends after 215 x's,
    // and the next one opens with the other 85, not with ERR.
    const std::string longInf = "INF 2026/12/20 09:00:00 " + std::string(231, 'i'); // 255 chars
    using Expect = std::map<std::string, std::optional<LastError>>;
    struct Case {
        const char* what;
        std::string log;
        // Server name to the error it must have; nullopt means Find must return null. The names
        // asked for need not be spelled as in the log, and the empty name checks that an ERR line
        // without SR: is not filed under "".
        Expect expect;
    } cases[] = {
        {"later errors override earlier ones, server by server",
         "INI 2026/12/20 09:00:00 Job initialized\n" +
             Err("2026/12/20 10:00:00", "FR:3 SR:alpha ER:Plug-in not found: hair.dlo") +
             Err("2026/12/20 10:00:05", "SR:bravo FR:4 ER:Render timed out after 3600 s") +
             "PRG 2026/12/20 10:01:00 FR:5 TM:1000 SR:alpha PH:1\n" +
             Err("2026/12/21 04:03:00", "FR:12 SR:alpha ER:Out of memory while loading textures"),
         {{"alpha", LastError{12, "Out of memory while loading textures", "2026/12/21 04:03:00"}},
          {"bravo", LastError{4, "Render timed out after 3600 s", "2026/12/20 10:00:05"}},
          {"charlie", std::nullopt}}},
        {"names that differ only in case are one server; a PRG line is no error",
         Err("2026/12/20 10:00:00", "FR:1 SR:Node7 ER:first") +
             Err("2026/12/20 10:00:01", "FR:2 SR:NODE7 ER:second") +
             "PRG 2026/12/20 10:00:02 FR:3 TM:1 SR:node8 PH:1\n",
         {{"node7", LastError{2, "second", "2026/12/20 10:00:01"}},
          {"Node7", LastError{2, "second", "2026/12/20 10:00:01"}},
          {"node8", std::nullopt}}},
        {"missing tags: no frame gives 0, no ER: an empty text, no SR: nobody's error",
         Err("2026/12/20 10:00:00", "SR:echo ER:Lost connection to the manager") +
             Err("2026/12/20 10:00:01", "FR:9 SR:golf") +
             Err("2026/12/20 10:00:02", "FR:9 ER:Disk full"),
         {{"echo", LastError{0, "Lost connection to the manager", "2026/12/20 10:00:00"}},
          {"golf", LastError{9, "", "2026/12/20 10:00:01"}},
          {"", std::nullopt}}},
        {"a CR before the line end is not part of the text; the first tag counts",
         "ERR 2026/12/20 10:00:00 FR:6 FR:7 SR:hotel SR:india ER:Missing texture map: "
         "wood_oak.tga\r\n",
         {{"hotel", LastError{6, "Missing texture map: wood_oak.tga", "2026/12/20 10:00:00"}},
          {"india", std::nullopt}}},
        {"a long line is taken in pieces, each a line of its own, its text cut at 127",
         Err("2026/12/20 10:00:00", "FR:5 SR:echo ER:" + std::string(400, 'e')) + longInf +
             Err("2026/12/20 10:00:09", "FR:8 SR:kilo ER:split off") +
             "ERR 2026/12/20 10:00:10 FR:1 SR:lima ER:" + std::string(300, 'x') +
             "ERR 2026/12/20 10:00:11 FR:2 SR:mike ER:inside\n",
         {{"echo", LastError{5, std::string(127, 'e'), "2026/12/20 10:00:00"}},
          // no line end within 255 characters: what follows starts a piece of its own
          {"kilo", LastError{8, "split off", "2026/12/20 10:00:09"}},
          {"lima", LastError{1, std::string(127, 'x'), "2026/12/20 10:00:10"}},
          {"mike", std::nullopt}}},
        {"a short line has a short time stamp",
         "ERR 2026/12 SR:november\n",
         {{"november", LastError{0, "", "2026/12 SR:november"}}}},
        {"a last line without its line end waits",
         Err("2026/12/20 10:00:00", "FR:1 SR:oscar ER:whole") +
             "ERR 2026/12/20 10:00:01 FR:2 SR:oscar ER:not yet",
         {{"oscar", LastError{1, "whole", "2026/12/20 10:00:00"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.log);
        // A new index for each case makes this a first read, so fromStart must hold and no error
        // from an earlier log can answer for this one.
        LastErrorIndex index;
        const LastErrorIndex::Update u = index.Refresh(path_);
        EXPECT_TRUE(u.readable);
        EXPECT_TRUE(u.fromStart);
        for (const auto& [name, expect] : c.expect) {
            const LastError* got = index.Find(name);
            // The fixture's Find looks in index_, not in this local index, so the copy into an
            // optional is made here.
            EXPECT_EQ(got != nullptr ? std::optional<LastError>(*got) : std::nullopt, expect)
                << name;
        }
    }
}

TEST_F(LastErrors, ReadsOnlyWhatWasAppended) {
    const std::string first = "INI 2026/12/20 09:00:00 Job initialized\n" +
                              Err("2026/12/20 10:00:00", "FR:1 SR:alpha ER:one") +
                              Err("2026/12/20 10:00:01", "FR:2 SR:bravo ER:two");
    Write(first);
    LastErrorIndex::Update u = index_.Refresh(path_);
    EXPECT_TRUE(u.fromStart);
    EXPECT_EQ(u.bytesRead, first.size());

    // The PRG line names alpha but must not touch its error, while the ERR line spells the name in
    // capitals and must still replace the entry made for "alpha".
    const std::string more = "PRG 2026/12/20 10:00:02 FR:3 TM:5 SR:alpha PH:1\n" +
                             Err("2026/12/20 10:00:03", "FR:4 SR:ALPHA ER:four");
    Append(more);
    u = index_.Refresh(path_);
    EXPECT_TRUE(u.readable);
    EXPECT_FALSE(u.fromStart);
    EXPECT_EQ(u.bytesRead, more.size());
    // Both parts end in a line end, so nothing is held back and the offset stands at the end of
    // the file.
    EXPECT_EQ(index_.Offset(), first.size() + more.size());
    EXPECT_EQ(Find("alpha"), (LastError{4, "four", "2026/12/20 10:00:03"}));
    EXPECT_EQ(Find("bravo"), (LastError{2, "two", "2026/12/20 10:00:01"})); // kept from before

    // With nothing appended, a look costs no log bytes and does not count as a fresh start.
    u = index_.Refresh(path_);
    EXPECT_FALSE(u.fromStart);
    EXPECT_EQ(u.bytesRead, 0u);
}

TEST_F(LastErrors, ALineCutAtTheEndIsTakenOnceItIsWhole) {
    const std::string whole = Err("2026/12/20 10:00:00", "FR:1 SR:alpha ER:earlier");
    const std::string cut = "ERR 2026/12/20 10:00:05 FR:2 SR:alpha ER:Out of mem";
    Write(whole + cut);
    index_.Refresh(path_);
    // The offset stops at the end of the last whole line, not at the end of the file, so the next
    // look begins at the start of the cut line.
    EXPECT_EQ(index_.Offset(), whole.size());
    // The unfinished line must not show as "Out of mem"; the earlier error stands until the line
    // is whole.
    EXPECT_EQ(Find("alpha")->error, "earlier");

    Append("ory while loading textures\n");
    const LastErrorIndex::Update u = index_.Refresh(path_);
    EXPECT_FALSE(u.fromStart);
    // The cut line is 51 bytes and its rest 27 with the line end, so 78 are read, and the whole
    // line before them is not read again.
    EXPECT_EQ(u.bytesRead, cut.size() + 27); // the cut line again, with its end
    EXPECT_EQ(Find("alpha"),
              (LastError{2, "Out of memory while loading textures", "2026/12/20 10:00:05"}));
}

// Three changes that must not pass for an append. Each case is read once, changed, then read again
// with the same index, which has to drop what it held and start from the first byte.
TEST_F(LastErrors, AFileCutBackReplacedOrRewrittenIsReadAfresh) {
    const std::string before = Err("2026/12/20 10:00:00", "FR:1 SR:alpha ER:old") +
                               Err("2026/12/20 10:00:01", "FR:2 SR:bravo ER:old");
    const std::string after = Err("2026/12/20 11:00:00", "FR:7 SR:alpha ER:new");
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        const char* bravo; // its error afterwards
    } cases[] = {
        {"cut back", [&](const std::string& p) { WriteWholeFile(p, after); }, nullptr},
        {"replaced by a longer file that starts the same",
         [&](const std::string& p) {
             // The new file is written beside the old one and renamed over it. Its first 90 bytes
             // equal those already read and it is longer, so neither size nor content tells it
             // from an append.
             WriteWholeFile(p + ".new", before + after);
             std::rename((p + ".new").c_str(), p.c_str());
         },
         "old"},
        {"rewritten in place and grown",
         [&](const std::string& p) {
             std::string text = before;
             // Both strings are 12 characters, so the part already read keeps its length and only
             // one letter in it differs. Reading just the new end would leave bravo at "old".
             text.replace(text.find("bravo ER:old"), 12, "bravo ER:odd");
             WriteWholeFile(p, text + after);
         },
         "odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(before);
        LastErrorIndex index;
        index.Refresh(path_);
        c.change(path_);
        const LastErrorIndex::Update u = index.Refresh(path_);
        EXPECT_TRUE(u.readable);
        // For the replaced file this is the check that counts: reading only the added line would
        // give the same two errors.
        EXPECT_TRUE(u.fromStart);
        const LastError* alpha = index.Find("alpha");
        ASSERT_NE(alpha, nullptr);
        EXPECT_EQ(alpha->error, "new");
        const LastError* bravo = index.Find("bravo");
        // A missing entry is compared as "none", a text that none of the cases uses as an error.
        EXPECT_EQ(bravo != nullptr ? bravo->error : "none", c.bravo != nullptr ? c.bravo : "none");
    }
}

TEST_F(LastErrors, AFileThatCannotBeReadEmptiesTheIndex) {
    Write(Err("2026/12/20 10:00:00", "FR:1 SR:alpha ER:one"));
    ASSERT_TRUE(index_.Refresh(path_).readable);
    // Shows that there was an entry to lose, so the null after the failed read means the index was
    // emptied.
    ASSERT_NE(index_.Find("alpha"), nullptr);
    std::remove(path_.c_str());
    EXPECT_FALSE(index_.Refresh(path_).readable);
    EXPECT_EQ(index_.Find("alpha"), nullptr);
    EXPECT_FALSE(index_.Refresh(dir_.path().toStdString()).readable); // a directory
}

// Grown in slices cut anywhere, across read chunks and long lines, the index holds what one
// eager pass of the log tab's reader over the whole file finds.
TEST_F(LastErrors, GrownInRandomSlicesItMatchesOnePassOverTheWholeFile) {
    // The fixed seed repeats the same log and slices on each run of a build, so a failure can be
    // reproduced.
    std::minstd_rand rng(11);
    std::string log;
    while (log.size() < 300000) {
        // Of ten kinds, 0 to 5 give PRG lines, 6 to 8 ERR lines and 9 an INF line.
        const auto kind = rng() % 10;
        // Both spellings of a number are one server, so the log mixes cases that have to be folded
        // together.
        const std::string server = (rng() % 2 ? "Node" : "node") + std::to_string(rng() % 1000);
        if (kind < 6) {
            log += "PRG 2026/12/20 10:00:00 FR:1 TM:2 SR:" + server + " PH:3\n";
        } else if (kind < 9) {
            // Seconds run from 10 to 59, which keeps the stamp at its full 19 characters. The
            // error text runs from empty to 399 characters, so some lines take more than one
            // piece.
            log += Err("2026/12/20 10:00:" + std::to_string(10 + rng() % 50),
                       "FR:" + std::to_string(rng() % 1000) + " SR:" + server +
                           " ER:" + std::string(rng() % 400, static_cast<char>('a' + rng() % 26)));
        } else {
            log += "INF 2026/12/20 10:00:00 " + std::string(rng() % 700, 'i') + "\n";
        }
    }
    // Starts from an empty file, since the loop below only appends.
    Write("");
    uint64_t read = 0;
    int looks = 0;
    for (size_t at = 0; at < log.size(); ++looks) {
        // At least one byte is taken each time, so the loop ends, and the last slice is clipped to
        // what is left. A cut may fall anywhere, even inside a tag or a stamp.
        const size_t n = std::min<size_t>(log.size() - at, 1 + rng() % 150000);
        Append(log.substr(at, n));
        at += n;
        const LastErrorIndex::Update u = index_.Refresh(path_);
        // Only the first look may start from the beginning; growth alone must never cause a second
        // full read.
        ASSERT_FALSE(u.fromStart && looks > 0);
        read += u.bytesRead;
    }
    // each look reads again at most the piece it could not finish and the unfinished ends of
    // the two chunks it read at most
    EXPECT_LE(read, log.size() + static_cast<uint64_t>(looks) * 3 * kLogLinePiece);

    std::map<std::string, LastError> eager;
    // The reference answer: each ERR line with a server overwrites that server's entry, so the
    // last one in the file stays. Keys are folded as the lookup below folds them.
    ASSERT_TRUE(ReadLogLines(path_, [&](std::string_view line) {
        JobLogError e;
        if (ReadJobLogError(line, e) && !e.server.empty()) {
            eager[FoldServerName(e.server)] =
                LastError{e.frame, std::string(e.error), std::string(e.stamp)};
        }
    }));
    ASSERT_GT(eager.size(), 400u); // most servers' last error is their only one, so any line
                                   // taken wrongly shows
    for (int s = 0; s < 1000; ++s) {
        // Asks in capitals, a spelling the log never uses, and for all 1000 numbers, so servers
        // without an error are checked to be absent as well.
        const std::string name = "NODE" + std::to_string(s);
        const auto it = eager.find(FoldServerName(name));
        EXPECT_EQ(Find(name), it == eager.end() ? std::nullopt : std::optional(it->second)) << name;
    }
}

// The text is the state's words, then the frame, the error and the stamp, where an empty error or
// stamp is left out along with its comma. Only the two failed states take the error.
TEST(ServerFailureText, StateWordsWithTheLastError) {
    // The stamp is day first, unlike those in the logs above: it must come out as given, not
    // parsed or rearranged.
    const LastError oom{12, "Out of memory while loading textures", "21/12/2026 04:03:00"};
    const LastError bare{3, "", "2026/12/20 10:00:00"};
    const LastError noStamp{4, "Disk full", ""};
    // Frame 0, which is also what a line without FR: gives, is still written out as "frame 0".
    const LastError lost{0, "Lost connection to the manager", "2026/12/20 10:00:00"};
    struct Case {
        int32_t state;
        // Null stands for a server with no known error, which leaves the state's words alone. An
        // unknown state such as 99 gives an empty text even with an error at hand.
        const LastError* error;
        std::string text;
    } cases[] = {
        {kFailedRendering, &oom,
         "Failed rendering: frame 12, Out of memory while loading textures, 21/12/2026 04:03:00"},
        {kFailedConnection, &lost,
         "Failed connection: frame 0, Lost connection to the manager, 2026/12/20 10:00:00"},
        {kFailedRendering, &bare, "Failed rendering: frame 3, 2026/12/20 10:00:00"},
        {kFailedRendering, &noStamp, "Failed rendering: frame 4, Disk full"},
        {kFailedRendering, nullptr, "Failed rendering"},
        {kFailedConnection, nullptr, "Failed connection"},
        // a server back at work keeps its old error in the log: it is not its state now
        {kAssignedActive, &oom, "Assigned and active"},
        {kExcludedFromJob, &oom, "Excluded from Job"},
        {99, &oom, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerFailureText(c.state, c.error), c.text) << c.state;
    }
}

} // namespace
