// The control commands of the session against a scripted manager: each request's bytes, the
// answers handed back, the cached log a deletion drops, and CHGO's three steps.

#include "net/log_cache.h"
#include "support/files.h"
#include "support/session_fixture.h"
#include "support/working_directory.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

class Control : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(cwd.isValid());
    }
    TemporaryWorkingDirectory cwd;
};

TEST_F(Control, EachCommandSendsItsRequestAndHandsBackTheAnswer) {
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(1);
    peer.Expect(B(BuildDSRV("shot", 7))).ReplyInt32(0);
    peer.Expect(B(BuildUPST("shot", kJobInactive))).ReplyInt32(5);
    peer.Expect(B(BuildUPSV("shot", 7))).ReplyInt32(-2);
    peer.Expect(B(BuildDELE("gone"))).Close();
    Connect(peer);
    EXPECT_EQ(session.DeleteJob("shot"), 1);
    EXPECT_EQ(session.UnassignServer("shot", 7), 0);
    EXPECT_EQ(session.SetJobState("shot", kJobInactive), 5);
    EXPECT_EQ(session.ReactivateServer("shot", 7), -2);
    EXPECT_EQ(session.DeleteJob("gone"), 0); // the exchange failed
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Control, DeletingAJobDropsItsCachedLogWhateverTheAnswer) {
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(B(BuildGLOG("shot", 0))).Reply(ByteWriter().Int32(4).Text("a\r\nb").Take());
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(0);
    peer.Expect(B(BuildDELE("other"))).ReplyInt32(1);
    Connect(peer);
    std::string path;
    ASSERT_EQ(session.FetchJobLog("shot", path), 1);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    WriteWholeFile(JobLogFileName("other"), "the user's own file");

    EXPECT_EQ(session.DeleteJob("shot"), 0); // refused, but the cache goes all the same
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_TRUE(session.FetchedJobLogs().empty());
    EXPECT_EQ(session.DeleteJob("other"), 1); // never fetched: no file touched
    EXPECT_EQ(ReadWholeFile(JobLogFileName("other")), "the user's own file");
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Control, NewJobOrderIsHeaderAcknowledgementThenTheIds) {
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(B(BuildCHGO(3))).ReplyInt32(0); // the acknowledgement is not examined
    peer.Expect(ByteWriter().Int32(30).Int32(10).Int32(20).Take());
    peer.Expect(B(BuildCHGO(1))).Close();
    Connect(peer);
    EXPECT_EQ(session.SendJobOrder({}), 0); // an empty list sends nothing
    EXPECT_EQ(session.SendJobOrder({30, 10, 20}), 1);
    EXPECT_EQ(session.SendJobOrder({5}), 0); // lost before its acknowledgement
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
