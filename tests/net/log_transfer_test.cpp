// Log transfer against a scripted manager, in a working directory of the test's own: what the
// requests say they hold, chunked appends, failures half-way, and names that must not reach
// outside the cache.

#include "net/log_cache.h"
#include "support/files.h"
#include "support/session_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    // the cache lives in cwd/inner, so a name that escaped would land in cwd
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
    WriteWholeFile("empty.log", "");
    WriteWholeFile("long.log", std::string(510, 'x') + "\n" + std::string(511, 'y') + "\nend");

    std::string path;
    EXPECT_EQ(session.FetchJobLog("a", path), 1);
    EXPECT_EQ(path, "a.log");
    EXPECT_EQ(session.FetchJobLog("a", path), 1);
    EXPECT_EQ(ReadWholeFile("a.log"), "INI one\nINF two\nINF three\n");
    EXPECT_EQ(session.FetchJobLog("empty", path), 0); // nothing new; the path is set all the same
    EXPECT_EQ(path, "empty.log");
    EXPECT_EQ(session.FetchJobLog("long", path), 0);
    EXPECT_EQ(session.FetchedJobLogs(), (std::vector<std::string>{"a", "empty", "long"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Logs, AReplyArrivesInChunksAndAFailureKeepsWhatWasAppended) {
    const std::string big(2 * 32000 + 100, 'z');
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(Glog("j", 0)).Reply(ByteWriter().Int32(static_cast<int32_t>(big.size())).Take());
    peer.Reply(Bytes(big.begin(), big.begin() + 32000 + 50)).Close(); // dies inside chunk two
    Connect(peer);
    std::string path;
    EXPECT_EQ(session.FetchJobLog("j", path), 0);
    EXPECT_FALSE(session.SessionExists());
    EXPECT_EQ(ReadWholeFile("j.log").size(), 32000u); // whole chunks only
    EXPECT_EQ(CountLogLines("j.log"), 63);            // 32000 / 511 rounded up: held next time
    peer.Finish();

    ScriptPeer again;
    EmptyQueue(again);
    again.Expect(Glog("j", 63)).Reply(Text(big.substr(0, 40000)));
    again.Expect(Glog("none", 0)).ReplyInt32(0);
    Connect(again);
    EXPECT_EQ(session.FetchJobLog("j", path), 1);
    EXPECT_EQ(ReadWholeFile("j.log").size(), 72000u);
    EXPECT_EQ(session.FetchJobLog("none", path), 0);
    EXPECT_FALSE(QFile::exists("none.log")); // a count of 0 creates no file
    session.CloseSession();
    EXPECT_TRUE(again.Finish().empty());
}

TEST_F(Logs, DishonestSizesWriteNothing) {
    for (int32_t n : {-1, 0x7fffffff}) {
        ScriptPeer peer;
        EmptyQueue(peer);
        peer.Expect(Glog("j", 0)).ReplyInt32(n).Stall();
        Connect(peer);
        std::string path;
        EXPECT_EQ(session.FetchJobLog("j", path), 0) << n;
        EXPECT_FALSE(session.SessionExists()) << n;
        EXPECT_FALSE(QFile::exists("j.log")) << n;
        peer.Finish();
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
    const std::vector<std::string> hostile = {"../escape", "/tmp/ovra-escape-test", "a/b", ".."};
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
    EXPECT_EQ(path, "10.0.0.1.log");
    EXPECT_FALSE(QFile::exists("../escape.log"));
    EXPECT_FALSE(QFile::exists("/tmp/ovra-escape-test.log"));
    EXPECT_EQ(QDir(".").entryList(QDir::Files | QDir::Hidden).size(), 5);

    session.CloseSession();
    session.DeleteCachedLogs();
    EXPECT_TRUE(QDir(".").entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
