// Log transfer against a scripted manager, in a working directory of the test's own: what the
// requests say they hold, chunked appends, failures half-way, and names that must not reach
// outside the cache.

#include "net/log_cache.h"
#include "proto/log_lines.h"
#include "support/files.h"
#include "support/session_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Logs : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(cwd.isValid());
        QDir(cwd.path()).mkdir("inner");
        previous = QDir::currentPath();
        QDir::setCurrent(cwd.path() + "/inner");
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        SessionFixture::TearDown();
    }
    static Bytes Glog(const std::string& job, int32_t held) {
        const auto r = BuildGLOG(job, held);
        return Bytes(r.begin(), r.end());
    }
    static Bytes Text(const std::string& text) {
        return ByteWriter().Int32(static_cast<int32_t>(text.size())).Text(text).Take();
    }
    // A cache file of this run, its folder made if need be.
    std::string Cached(const std::string& fileName) { return session.Cache().PathFor(fileName); }
    // What the working directory holds, hidden names included.
    static QStringList Entries(const QString& dir = ".") {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // the cache folder lives in cwd/inner, so a name that escaped would land in one of them
    QTemporaryDir cwd;
    QString previous;
};

TEST_F(Logs, LinesHeldFollowTheCacheFile) {
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(Glog("a", 0)).Reply(Text("INI one\nINF two\n"));
    peer.Expect(Glog("a", 2)).Reply(Text("INF three\n"));
    peer.Expect(Glog("empty", 1)).ReplyInt32(0);
    peer.Expect(Glog("long", 4)).ReplyInt32(0); // 510 chars once, 511 twice, a tail once
    Connect(peer);
    WriteWholeFile(Cached("empty.log"), "");
    WriteWholeFile(Cached("long.log"),
                   std::string(510, 'x') + "\r\n" + std::string(511, 'y') + "\nend");

    std::string path;
    EXPECT_EQ(session.FetchJobLog("a", path), 1);
    EXPECT_EQ(path, Cached("a.log"));
    EXPECT_EQ(session.FetchJobLog("a", path), 1);
    EXPECT_EQ(ReadWholeFile(path), "INI one\nINF two\nINF three\n");
    EXPECT_EQ(session.FetchJobLog("empty", path), 0); // nothing new; the path is set all the same
    EXPECT_EQ(path, Cached("empty.log"));
    EXPECT_EQ(session.FetchJobLog("long", path), 0);
    EXPECT_EQ(session.FetchedJobLogs(), (std::vector<std::string>{"a", "empty", "long"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Logs, AReplyArrivesInChunksAndACutOneKeepsOnlyCompleteReads) {
    constexpr size_t kPart = ManagerSession::kLogPart;
    const std::string big(2 * kPart + 100, 'z'); // no line end: reads of 511 characters
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(Glog("j", 0)).Reply(ByteWriter().Int32(static_cast<int32_t>(big.size())).Take());
    peer.Reply(Bytes(big.begin(), big.begin() + kPart + 50)).Close(); // dies inside part two
    Connect(peer);
    std::string path;
    EXPECT_EQ(session.FetchJobLog("j", path), 0);
    EXPECT_FALSE(session.SessionExists());
    // the whole first part arrived; what follows its last whole read is a read cut short
    const size_t reads = kPart / 511;
    EXPECT_EQ(ReadWholeFile(path), big.substr(0, reads * 511));
    EXPECT_EQ(CountLogLines(path), static_cast<int>(reads));
    EXPECT_TRUE(peer.Finish().empty());

    ScriptPeer again;
    EmptyQueue(again);
    again.Expect(Glog("j", static_cast<int32_t>(reads))).Reply(Text(big.substr(reads * 511)));
    again.Expect(Glog("none", 0)).ReplyInt32(0);
    Connect(again);
    EXPECT_EQ(session.FetchJobLog("j", path), 1);
    EXPECT_EQ(ReadWholeFile(path), big);
    EXPECT_EQ(session.FetchJobLog("none", path), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path))); // a count of 0 creates no file
    session.CloseSession();
    EXPECT_TRUE(again.Finish().empty());
}

// Ordinary log lines filling exactly `bytes` bytes, the last one padded to fit.
std::string LinesOf(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() + 48 < bytes; ++i) {
        text += "2026/12/20 10:00:00 INF  frame " + std::to_string(i) + " rendered\n";
    }
    return text + std::string(bytes - text.size() - 1, '.') + "\n";
}

// A reply cut at a part's boundary or inside a part (whose received bytes are dropped) leaves the
// cache ending at its last complete line, wherever the boundary fell; the next request asks for
// exactly what follows, and the cache then holds the manager's log byte for byte.
TEST_F(Logs, ACutTransferKeepsCompleteLinesAndTheNextOneGoesOnFromThere) {
    constexpr size_t kPart = ManagerSession::kLogPart;
    // each part boundary falls inside something different
    const std::string straddled = [] {
        std::string log = LinesOf(kPart - 10) + "INF  a line across the first boundary\n";
        const std::string crlf = "WRN  its CR ends the second part\r\n"; // LF at 2 parts
        log += LinesOf(2 * kPart + 1 - crlf.size() - log.size()) + crlf;
        // reads of 511 from 3 parts - 800: the third boundary cuts the second
        log += LinesOf(3 * kPart - 800 - log.size()) + "PRG  " + std::string(1495, 'x') + "\n";
        return log + LinesOf(3 * kPart + 4000 - log.size());
    }();
    // the boundaries fall at a line end, at the end of a read of 511 characters, and after a
    // CR that is the 511th character, which only the byte after it shows to be no CR LF
    const std::string aligned = [] {
        std::string log = LinesOf(kPart);
        log += LinesOf(2 * kPart - 511 - log.size()) + std::string(1000, 'y') + "\n";
        log += LinesOf(3 * kPart - 511 - log.size()) + std::string(510, 'z') + "\rz\n";
        return log + LinesOf(3 * kPart + 4000 - log.size());
    }();
    ASSERT_EQ(straddled.substr(2 * kPart - 1, 2), "\r\n");
    ASSERT_EQ(aligned.substr(3 * kPart - 1, 2), "\rz");
    const size_t crlfLine = 2 * kPart + 1 - 34;
    const size_t afterFirstRead = 3 * kPart - 800 + 511;
    struct Case {
        const std::string& log;
        size_t cut; // bytes of text sent before the connection closes
        size_t kept;
    } cases[] = {
        {straddled, 0, 0}, // the count, then nothing
        {straddled, kPart - 1, 0},
        {straddled, kPart, kPart - 10},
        {straddled, kPart + 20, kPart - 10},
        {straddled, 2 * kPart, crlfLine},
        {straddled, 3 * kPart, afterFirstRead},
        {straddled, 3 * kPart + 3999, afterFirstRead},
        {aligned, kPart, kPart},
        {aligned, 2 * kPart + 100, 2 * kPart},
        {aligned, 3 * kPart, 3 * kPart - 511},
    };
    for (const Case& c : cases) {
        const bool isStraddled = &c.log == &straddled;
        const std::string what =
            (isStraddled ? "straddled cut at " : "aligned cut at ") + std::to_string(c.cut);
        const std::string job = "shot";
        std::string path;
        {
            ScriptPeer peer;
            EmptyQueue(peer);
            peer.Expect(Glog(job, 0)).ReplyInt32(static_cast<int32_t>(c.log.size()));
            if (c.cut > 0) {
                peer.Reply(Bytes(c.log.begin(), c.log.begin() + static_cast<ptrdiff_t>(c.cut)));
            }
            peer.Close();
            Connect(peer);
            EXPECT_EQ(session.FetchJobLog(job, path), 0) << what;
            EXPECT_FALSE(session.SessionExists()) << what;
            // an empty file would count as a line held: there is none
            EXPECT_EQ(QFile::exists(QString::fromStdString(path)), c.kept > 0) << what;
            EXPECT_EQ(ReadWholeFile(path), c.log.substr(0, c.kept)) << what;
            EXPECT_TRUE(peer.Finish().empty()) << what;
        }
        LogReadCounter held;
        held.Feed(std::string_view(c.log).substr(0, c.kept));
        ScriptPeer again;
        EmptyQueue(again);
        // the manager sends what follows the reads it is told are held
        const size_t from = OffsetAfterLogReads(c.log, held.Reads());
        again.Expect(Glog(job, static_cast<int32_t>(held.Reads()))).Reply(Text(c.log.substr(from)));
        Connect(again);
        EXPECT_EQ(session.FetchJobLog(job, path), 1) << what;
        EXPECT_EQ(from, c.kept) << what;
        EXPECT_TRUE(ReadWholeFile(path) == c.log) << what;
        session.CloseSession();
        EXPECT_TRUE(again.Finish().empty()) << what;
        QFile::remove(QString::fromStdString(path));
    }
}

// Lines held as a count of the whole text gives them: what CountLogLines must say of a file
// holding `text`, read afresh.
int32_t HeldIn(const std::string& text) {
    LogReadCounter counter;
    counter.Feed(text);
    return static_cast<int32_t>(std::max<int64_t>(1, counter.Reads()));
}

// What a fetch appends is counted as it arrives. The next request says as many lines held as a
// count of the whole file would, after a reply that ends inside a line or on a CR, one of
// nothing, one cut short; and the file is not read again for it: a change inside the file that
// its mark cannot see is not seen by the count either.
TEST_F(Logs, AFetchLeavesTheCountOfWhatTheFileHolds) {
    const std::string first = LinesOf(70000) + "INF no line end yet";
    const std::string second = " ends with a CR\r";
    const std::string third = "\n" + LinesOf(1000);
    constexpr size_t kPart = ManagerSession::kLogPart;
    const std::string cut = LinesOf(kPart + 18000); // of which a part and 8000 bytes arrive
    const std::string kept = cut.substr(0, cut.rfind('\n', kPart - 1) + 1);
    struct Step {
        const char* what;
        std::string content; // the file afterwards
    } steps[] = {
        {"a first fetch", first},
        {"a reply ending on a CR", first + second},
        {"its LF, and more", first + second + third},
        {"nothing new", first + second + third},
        {"a reply cut short", first + second + third + kept},
    };
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(Glog("j", 0)).Reply(Text(first));
    peer.Expect(Glog("j", HeldIn(steps[0].content))).Reply(Text(second));
    peer.Expect(Glog("j", HeldIn(steps[1].content))).Reply(Text(third));
    peer.Expect(Glog("j", HeldIn(steps[2].content))).ReplyInt32(0);
    peer.Expect(Glog("j", HeldIn(steps[3].content)))
        .ReplyInt32(static_cast<int32_t>(cut.size()))
        .Reply(Bytes(cut.begin(), cut.begin() + kPart + 8000))
        .Close();
    Connect(peer);
    std::string path;
    for (const Step& step : steps) {
        session.FetchJobLog("j", path);
        ASSERT_EQ(ReadWholeFile(path), step.content) << step.what;
        // a line end far from the end joined to its line: the count stays what was received
        const size_t lf = step.content.rfind('\n', step.content.size() - 200);
        ASSERT_NE(lf, std::string::npos);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "x", 1, static_cast<off_t>(lf)), 1);
        EXPECT_EQ(CountLogLines(path), HeldIn(step.content)) << step.what;
        ASSERT_EQ(::pwrite(fd, "\n", 1, static_cast<off_t>(lf)), 1);
        ::close(fd);
    }
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(peer.Finish().empty());

    // the next run of the transfer goes on from exactly what was kept
    const std::string whole = steps[4].content.substr(0, steps[3].content.size()) + cut;
    ScriptPeer again;
    EmptyQueue(again);
    again.Expect(Glog("j", HeldIn(steps[4].content))).Reply(Text(cut.substr(kept.size())));
    Connect(again);
    EXPECT_EQ(session.FetchJobLog("j", path), 1);
    EXPECT_TRUE(ReadWholeFile(path) == whole);
    EXPECT_EQ(CountLogLines(path), HeldIn(whole));
    session.CloseSession();
    EXPECT_TRUE(again.Finish().empty());
}

TEST_F(Logs, OnlyANegativeSizeIsRefused) {
    const std::string part(ManagerSession::kLogPart, 'z');
    const qint64 wholeReads = ManagerSession::kLogPart / 511 * 511;
    struct Case {
        int32_t n;
        const char* message;
        qint64 kept; // -1: no file
    } cases[] = {
        {-1, "impossible", -1},
        // the first part arrives: its complete reads of 511 characters stay
        {256 * 1024 * 1024 + 1, "the manager closed the connection", wholeReads},
        {0x7fffffff, "the manager closed the connection", wholeReads},
    };
    for (const Case& c : cases) {
        ScriptPeer peer;
        EmptyQueue(peer);
        peer.Expect(Glog("j", 0)).ReplyInt32(c.n);
        if (c.kept < 0) {
            peer.Stall(); // the client must give up by itself
        } else {
            peer.Reply(ByteWriter().Text(part).Text("rest").Take()).Close();
        }
        Connect(peer);
        window.calls.clear();
        std::string path;
        EXPECT_EQ(session.FetchJobLog("j", path), 0) << c.n;
        EXPECT_FALSE(session.SessionExists()) << c.n;
        ASSERT_EQ(window.Messages().size(), 1u) << c.n;
        EXPECT_NE(window.Messages()[0].find(c.message), std::string::npos) << window.Messages()[0];
        const QString file = QString::fromStdString(Cached("j.log"));
        EXPECT_EQ(QFileInfo::exists(file) ? QFileInfo(file).size() : -1, c.kept) << c.n;
        QFile::remove(file);
        EXPECT_TRUE(peer.Finish().empty()) << c.n;
    }
}

// The cache refuses the text, at once or part of the way (a file-size limit fails the write as
// a full disk does); the session reads it all the same, the reply after it is read as itself,
// and the file ends at a complete line, from which the next request goes on.
TEST_F(Logs, TextTheCacheCannotTakeIsStillReadOffTheStream) {
    const std::string text = LinesOf(40000); // more than a chunk
    JobProgress progress{};
    progress.framesProcessed = 42;
    struct Case {
        const char* job;
        bool directory;   // a directory holds the cache file's name
        rlim_t fileLimit; // 0: none
    } cases[] = {
        {"dir", true, 0}, {"one", false, 1}, {"small", false, 1000}, {"nearly", false, 39990}};
    // what a file cut back at `limit` holds: up to the last line end within it
    auto keptUnder = [&](rlim_t limit) { return text.rfind('\n', limit - 1) + 1; };
    ASSERT_EQ(keptUnder(1), 0u);
    ScriptPeer peer;
    EmptyQueue(peer);
    for (const Case& c : cases) {
        const auto gprg = BuildGPRG(c.job);
        peer.Expect(Glog(c.job, 0)).Reply(Text(text));
        peer.Expect(Bytes(gprg.begin(), gprg.end())).Reply(AsBytes(progress));
    }
    for (const Case& c : cases) {
        if (!c.directory) {
            const size_t kept = keptUnder(c.fileLimit);
            const auto lines = std::count(text.begin(), text.begin() + kept, '\n');
            peer.Expect(Glog(c.job, static_cast<int32_t>(lines))).Reply(Text(text.substr(kept)));
        }
    }
    Connect(peer);
    const QString dirLog = QString::fromStdString(Cached("dir.log"));
    ASSERT_TRUE(QDir(".").mkdir(dirLog));
    for (const Case& c : cases) {
        std::optional<FileSizeLimit> limit;
        if (c.fileLimit != 0) {
            limit.emplace(c.fileLimit);
            ASSERT_TRUE(limit->Set());
        }
        std::string path;
        EXPECT_EQ(session.FetchJobLog(c.job, path), 0) << c.job;
        limit.reset();
        if (!c.directory) {
            const size_t kept = keptUnder(c.fileLimit);
            EXPECT_EQ(QFile::exists(QString::fromStdString(path)), kept > 0) << c.job;
            EXPECT_EQ(ReadWholeFile(path), text.substr(0, kept)) << c.job;
        }
        JobProgress got{};
        EXPECT_EQ(session.GetJobProgress(c.job, got), 1) << c.job;
        EXPECT_EQ(got.framesProcessed, 42) << c.job;
        ASSERT_TRUE(session.SessionExists()) << c.job;
    }
    for (const Case& c : cases) {
        std::string path;
        if (!c.directory) {
            EXPECT_EQ(session.FetchJobLog(c.job, path), 1) << c.job;
            EXPECT_TRUE(ReadWholeFile(path) == text) << c.job;
        }
    }
    EXPECT_TRUE(window.Messages().empty());

    const QString folder = QString::fromStdString(session.Cache().Folder());
    session.DeleteCachedLogs(); // files only: the directory of that name stays, and its folder
    EXPECT_TRUE(QFileInfo(dirLog).isDir());
    EXPECT_EQ(Entries(folder), QStringList{"dir.log"});
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

// Cut back after any number of bytes, a file keeps exactly the text before its last complete
// read: the next count asks for what follows it, and no whole read is given up. It does so
// whether its count before the cut was remembered from an earlier, shorter state or not.
TEST(CutLogToCompleteLines, LeavesWhatTheNextRequestGoesOnFromExactly) {
    const std::string log = "INF a\n"
                            "\n"
                            "WRN crlf\r\n"
                            "lone\rcr\n" +
                            std::string(510, 'a') + "\n" + std::string(511, 'b') + "\n" +
                            std::string(510, 'c') + "\r\n" + std::string(511, 'd') + "\r\n" +
                            std::string(510, 'e') + "\rf\n" + // a 511th character CR, then f
                            std::string(510, 'g') + "\r\r\n" + std::string(1200, 'h') + "\n" +
                            "tail without a line end";
    LogReadCounter whole;
    whole.Feed(log);
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/cut.log";
    for (size_t cut = 0; cut < log.size(); ++cut) {
        for (const size_t counted : {size_t{0}, cut / 2}) {
            std::remove(path.c_str());
            if (counted > 0) {
                WriteWholeFile(path, log.substr(0, counted));
                CountLogLines(path); // as a request before the transfer does
            }
            std::ofstream(path, std::ios::binary | std::ios::app)
                << log.substr(counted, cut - counted);
            CutLogToCompleteLines(path);

            const bool exists = QFile::exists(QString::fromStdString(path));
            const std::string kept = ReadWholeFile(path);
            const int32_t held = CountLogLines(path);
            const std::string what = std::to_string(cut) + " counted " + std::to_string(counted);
            ASSERT_EQ(log.substr(0, kept.size()), kept) << what;
            ASSERT_EQ(exists, !kept.empty()) << what;
            ASSERT_EQ(OffsetAfterLogReads(log, held), kept.size()) << what;
            // the read after it was not complete in what had arrived, or ended on a CR that
            // could have begun a CR LF
            const size_t next = OffsetAfterLogReads(log, held + 1);
            ASSERT_TRUE(next > cut || (next == cut && log[cut - 1] == '\r')) << what;
            // the rest arrives, and the count follows it from the cut
            std::ofstream(path, std::ios::binary | std::ios::app) << log.substr(kept.size());
            ASSERT_EQ(CountLogLines(path), whole.Reads()) << what;
        }
    }
}

// The count of a file it counted before goes on from what it remembers only while the file
// just grew; a file cut, rewritten or replaced is counted again from its start.
TEST(CountLogLines, FollowsAppendsAndRecountsAFileThatChanged) {
    enum class Change { Append, Rewrite, Replace };
    struct Step {
        Change change;
        std::string text;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"appends, a CR LF split between them, a long line across them",
         {{Change::Append, "INI a\nINF b\n"},
          {Change::Append, "INF c\r"},
          {Change::Append, "\nPRG "},
          {Change::Append, std::string(600, 'x')},
          {Change::Append, "\n"},
          {Change::Append, ""}}},
        {"cut shorter", {{Change::Append, "a\nb\nc\nd\n"}, {Change::Rewrite, "a\n"}}},
        {"rewritten longer, changed before the counted end",
         {{Change::Append, "a\nb\n"}, {Change::Rewrite, std::string(700, 'a') + "\nb\n"}}},
        {"rewritten the same length", {{Change::Append, "ab\ncd\n"}, {Change::Rewrite, "abcdef"}}},
        // the last bytes counted stand at the same place in the new file: only its identity
        // tells it apart
        {"replaced by another file, longer",
         {{Change::Append, std::string(100, 'x') + "\n"},
          {Change::Replace, std::string(37, '\n') + std::string(63, 'x') + "\ntail\n"}}},
        {"emptied", {{Change::Append, "a\nb\n"}, {Change::Rewrite, ""}}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.path().toStdString() + "/" + std::to_string(n++) + ".log";
        std::string content;
        EXPECT_EQ(CountLogLines(path), 0) << c.what;
        for (const Step& step : c.steps) {
            switch (step.change) {
            case Change::Append:
                content += step.text;
                std::ofstream(path, std::ios::binary | std::ios::app) << step.text;
                break;
            case Change::Rewrite:
                content = step.text;
                WriteWholeFile(path, content);
                break;
            case Change::Replace:
                content = step.text;
                WriteWholeFile(path + ".new", content);
                ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
                break;
            }
            LogReadCounter whole;
            whole.Feed(content);
            const int64_t expected = std::max<int64_t>(1, whole.Reads());
            EXPECT_EQ(CountLogLines(path), expected) << c.what << " after " << content.size();
        }
        std::remove(path.c_str());
        EXPECT_EQ(CountLogLines(path), 0) << c.what;
    }
}

TEST(LogFileNames, StayInsideTheCacheAndNeverCollide) {
    const std::pair<std::string, std::string> names[] = {
        {"Intro_Flythrough", "Intro_Flythrough.log"},
        {"shot 12 (final)", "shot 12 (final).log"},
        {"../evil", "..%2Fevil.log"},
        {"/etc/passwd", "%2Fetc%2Fpasswd.log"},
        {"a/b", "a%2Fb.log"},
        {"a%2Fb", "a%252Fb.log"},
        {"..", "%2E..log"},
        {".", "%2E.log"},
        {"", "%.log"},
        {"tab\there", "tab%09here.log"},
        // a server's file name is not a job's
        {"10.0.0.11", "%310.0.0.11.log"},
        {"0.0.0.0", "%30.0.0.0.log"},
        {"255.255.255.255", "%3255.255.255.255.log"},
        {"10.0.0.256", "10.0.0.256.log"},
        {"010.0.0.1", "010.0.0.1.log"},
        {"10.0.0", "10.0.0.log"},
        {"10.0.0.1.2", "10.0.0.1.2.log"},
        {"10.0.0.1 ", "10.0.0.1 .log"},
    };
    for (const auto& [name, file] : names) {
        EXPECT_EQ(JobLogFileName(name), file) << name;
        EXPECT_EQ(JobLogFileName(name).find('/'), std::string::npos);
    }
    const std::string longName(259, 'n');
    const std::string longFile = JobLogFileName(longName);
    EXPECT_LE(longFile.size(), 254u);
    EXPECT_NE(longFile, JobLogFileName(longName.substr(0, 258) + "m"));
    EXPECT_EQ(ServerLogFileName(0x0A000001u), "10.0.0.1.log");
    EXPECT_EQ(ServerLogFileName(0xC0A8010Au), "192.168.1.10.log");
}

TEST_F(Logs, HostileJobNamesWriteOnlyInsideTheCacheAndAreDeletedAtExit) {
    // an absolute name into the test's own directory, where no other run writes
    const std::string absolute = cwd.path().toStdString() + "/absolute";
    const std::vector<std::string> hostile = {"../escape", absolute, "a/b", "..", "10.0.0.1"};
    ScriptPeer peer;
    EmptyQueue(peer);
    for (const std::string& name : hostile) {
        peer.Expect(Glog(name, 0)).Reply(Text("INF x\n"));
    }
    const auto mlog = BuildMLOG(0x0A000001u, 0);
    peer.Expect(Bytes(mlog.begin(), mlog.end())).Reply(Text("2026/12/20 10:00:00 INF  up\n"));
    Connect(peer);
    std::string path;
    for (const std::string& name : hostile) {
        EXPECT_EQ(session.FetchJobLog(name, path), 1) << name;
        EXPECT_EQ(ReadWholeFile(path), "INF x\n") << name;
    }
    session.FetchServerLog(0x0A000001u, path);
    EXPECT_EQ(path, Cached("10.0.0.1.log"));
    EXPECT_EQ(ReadWholeFile(path), "2026/12/20 10:00:00 INF  up\n"); // not the job's
    EXPECT_FALSE(QFile::exists(QString::fromStdString(absolute + ".log")));
    const QString folder = QString::fromStdString(session.Cache().Folder());
    EXPECT_EQ(Entries(folder).size(), 6);
    EXPECT_EQ(Entries(), QStringList{QFileInfo(folder).fileName()});
    EXPECT_EQ(Entries(cwd.path()), QStringList{"inner"});

    session.CloseSession();
    session.DeleteCachedLogs();
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_TRUE(peer.Finish().empty());
}

// A file the user had in the working directory under a cache file's name is never appended
// to, counted or deleted, and a run leaves nothing behind, even for a job without a name.
TEST_F(Logs, TheUsersOwnFilesAreNeverTouched) {
    const std::string notes = "INF one\nINF two\nINF three\n";
    WriteWholeFile("pre.log", notes);
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(Glog("pre", 0)).Reply(Text("INF x\n")); // the user's three lines are not held
    peer.Expect(Glog("pre", 1)).Reply(Text("INF y\n"));
    peer.Expect(Glog("", 0)).Reply(Text("INF nameless\n"));
    const auto dele = BuildDELE("pre");
    peer.Expect(Bytes(dele.begin(), dele.end())).ReplyInt32(1);
    Connect(peer);
    std::string path;
    EXPECT_EQ(session.FetchJobLog("pre", path), 1);
    EXPECT_EQ(session.FetchJobLog("pre", path), 1);
    EXPECT_EQ(ReadWholeFile(path), "INF x\nINF y\n");
    EXPECT_EQ(session.FetchJobLog("", path), 1);
    EXPECT_EQ(ReadWholeFile(path), "INF nameless\n");
    EXPECT_EQ(session.DeleteJob("pre"), 1);
    EXPECT_EQ(ReadWholeFile("pre.log"), notes);

    session.CloseSession();
    session.DeleteCachedLogs();
    EXPECT_EQ(Entries(), QStringList{"pre.log"});
    EXPECT_EQ(ReadWholeFile("pre.log"), notes);
    EXPECT_TRUE(peer.Finish().empty());
}

// Two clients started in one directory: each has a folder of its own, which a start of the
// other leaves alone, and each takes only its own away.
TEST_F(Logs, EachRunHasAFolderOfItsOwn) {
    std::string mine;
    session.FetchJobLog("shot", mine); // no manager: the path is known all the same
    WriteWholeFile(mine, "INF mine\n");
    QueueModel otherModel;
    std::string theirs;
    {
        ManagerSession other(otherModel);
        other.FetchJobLog("shot", theirs);
        WriteWholeFile(theirs, "INF theirs\n");
        const std::string folder = session.Cache().Folder();
        const std::string prefix =
            QDir::currentPath().toStdString() + "/.ovra-cache-" + std::to_string(::getpid()) + "-";
        EXPECT_EQ(folder.substr(0, prefix.size()), prefix);
        EXPECT_EQ(folder.size(), prefix.size() + 6);
        EXPECT_EQ(mine, folder + "/shot.log");
        EXPECT_NE(other.Cache().Folder(), folder);
        EXPECT_EQ(ReadWholeFile(mine), "INF mine\n");
        EXPECT_EQ(Entries().size(), 2);
        other.DeleteCachedLogs();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(theirs)));
    EXPECT_EQ(ReadWholeFile(mine), "INF mine\n");
    session.DeleteCachedLogs();
    EXPECT_TRUE(Entries().isEmpty());
}

// A start removes the cache folders that crashed runs left, and nothing else: not a running
// client's, not another name, not a folder behind a symbolic link.
TEST(LogCache, AStartRemovesOnlyWhatCrashedRunsLeft) {
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const std::string dir = cwd.path().toStdString();
    const pid_t gone = ::fork(); // a process number that no process has now
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    auto folder = [](pid_t pid, const char* random) {
        return ".ovra-cache-" + std::to_string(pid) + "-" + random;
    };
    struct Case {
        std::string name;
        bool old; // last changed two minutes ago
        bool removed;
    } cases[] = {
        {folder(gone, "a1B2c3"), false, true},
        {folder(gone, "d4E5f6"), true, true},
        // a live process that has not locked its folder yet, or took the number of a crashed
        // run that has been quiet for long
        {folder(::getpid(), "g7H8i9"), false, false},
        {folder(::getpid(), "j0K1l2"), true, true},
        {folder(gone, "abc12"), true, false},
        {folder(gone, "abc!12"), true, false},
        {".ovra-cache-x" + std::to_string(gone) + "-abcdef", true, false},
        {"ovra-cache-" + std::to_string(gone) + "-abcdef", true, false},
    };
    auto age = [](const std::string& path) {
        const timespec twoMinutesAgo[2] = {{std::time(nullptr) - 120, 0},
                                           {std::time(nullptr) - 120, 0}};
        return ::utimensat(AT_FDCWD, path.c_str(), twoMinutesAgo, 0) == 0;
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::mkdir((dir + "/" + c.name).c_str(), 0700), 0) << c.name;
        WriteWholeFile(dir + "/" + c.name + "/job.log", "INF x\n");
        if (c.old) {
            ASSERT_TRUE(age(dir + "/" + c.name)) << c.name;
        }
    }
    // a link of the pattern to a folder elsewhere, and a plain file of the pattern
    QDir(cwd.path()).mkdir("elsewhere");
    WriteWholeFile(dir + "/elsewhere/keep.log", "kept");
    ASSERT_EQ(::symlink("elsewhere", (dir + "/" + folder(gone, "linkab")).c_str()), 0);
    WriteWholeFile(dir + "/" + folder(gone, "filexy"), "a file");

    // a running client: another process holding its folder's lock
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t client = ::fork();
    if (client == 0) {
        char path[4096] = {};
        const ssize_t n = ::read(toChild[0], path, sizeof path - 1);
        const int fd = n > 0 ? ::open(path, O_RDONLY | O_DIRECTORY) : -1;
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        (void)!::write(fromChild[1], locked ? "y" : "n", 1);
        char end;
        while (::read(toChild[0], &end, 1) > 0) {
        }
        ::_exit(0);
    }
    ASSERT_GT(client, 0);
    // a client running for a while: its folder has not changed for minutes
    const std::string running = dir + "/" + folder(client, "m3N4o5");
    ASSERT_EQ(::mkdir(running.c_str(), 0700), 0);
    WriteWholeFile(running + "/job.log", "INF x\n");
    ASSERT_TRUE(age(running));
    ASSERT_EQ(::write(toChild[1], running.c_str(), running.size()),
              static_cast<ssize_t>(running.size()));
    char locked = 0;
    ASSERT_EQ(::read(fromChild[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');

    LogCache::RemoveAbandoned(dir);
    for (const Case& c : cases) {
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(dir + "/" + c.name)), !c.removed)
            << c.name;
    }
    EXPECT_EQ(ReadWholeFile(dir + "/elsewhere/keep.log"), "kept");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir + "/" + folder(gone, "linkab"))).isSymLink());
    EXPECT_EQ(ReadWholeFile(dir + "/" + folder(gone, "filexy")), "a file");
    EXPECT_EQ(ReadWholeFile(running + "/job.log"), "INF x\n");

    // the client crashes; the next start in that directory clears its folder
    ::kill(client, SIGKILL);
    ASSERT_EQ(::waitpid(client, nullptr, 0), client);
    ::close(toChild[0]);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::close(fromChild[1]);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    {
        QueueModel model;
        ManagerSession start(model);
    }
    QDir::setCurrent(previous);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(running)));
}

} // namespace
