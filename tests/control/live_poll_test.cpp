// A tick of the live updates against the scripted manager: the progress of the jobs a view
// shows, each asked once, then the logs of the jobs whose failed servers a view shows, read for
// the words those servers are shown with; a connection lost in the middle ends the tick.

#include "control/live_poll.h"
#include "details/job_overview.h"
#include "support/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

Bytes Progress(int32_t frames) {
    JobProgress p{};
    p.framesProcessed = frames;
    return AsBytes(p);
}

Bytes LogText(const std::string& text) {
    return ByteWriter().Int32(static_cast<int32_t>(text.size())).Text(text).Take();
}

class Live : public SessionFixture {
  protected:
    // "shot" (active, frames 1-40) with r1 failed and r2 working, "other" (active) with r2
    // active too, and r1 assigned but busy with it.
    void Farm(ScriptPeer& peer) {
        Handshake(peer);
        JobRecord shot = MakeJob("shot", 2, 30);
        shot.state = kJobActive;
        shot.firstFrame = 1;
        shot.lastFrame = 40;
        shot.everyNth = 1;
        JobRecord other = MakeJob("other", 2, 31);
        other.state = kJobActive;
        peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7), MakeServer("r2", 8)}));
        peer.Expect("LJOB").Reply(
            LjobReply({{shot, {{7, kFailedRendering, 0, 0}, {8, kAssignedOtherJob, 0, 0}}},
                       {other, {{7, kAssignedIdle, 0, 0}, {8, kAssignedActive, 0, 0}}}}));
    }

    // the log cache goes into a working directory of the test's own
    void SetUp() override {
        SessionFixture::SetUp();
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("ovra-live-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        session.DeleteCachedLogs();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
        SessionFixture::TearDown();
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    JobProgressCache progress{model};
    FailureReasons reasons{model};
    LivePoll poll{session, model, progress, reasons};
};

TEST_F(Live, ATickAsksForWhatTheViewsShow) {
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(B(BuildGPRG("other"))).Reply(Progress(3));
    peer.Expect(B(BuildGPRG("shot"))).Reply(Progress(10));
    peer.Expect(B(BuildGLOG("shot", 0)))
        .Reply(LogText("ERR 21/12/2026 04:03:00 FR:12 SR:R1 ER:Out of memory while loading "
                       "textures\nINF 21/12/2026 04:04:00 note\n"));
    Connect(peer);
    ASSERT_EQ(model.JobCount(), 2);
    EXPECT_EQ(JobTipText(model, 0, &progress), "Active - 1 of 2 servers failed");

    EXPECT_TRUE(poll.Tick({1, 0, 1, 9, -1}, {0}));
    EXPECT_EQ(JobTipText(model, 0, &progress), "Active - 1 of 2 servers failed, 25% (10/40)");
    EXPECT_EQ(ServerTipText(model, 0, 0, &reasons),
              "Failed rendering: frame 12, Out of memory while loading textures, 21/12/2026 "
              "04:03:00");
    EXPECT_EQ(ServerTipText(model, 0, 1, &reasons), "Assigned but active with another job (other)");
    EXPECT_EQ(ServerTipText(model, 1, 0, &reasons), "Assigned and idle for the moment");
    model.SetJobState(0, kJobInactive);
    EXPECT_EQ(ServerTipText(model, 0, 0, &reasons), "Inactive");
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Live, ALostConnectionEndsTheTick) {
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(B(BuildGPRG("shot"))).Close(); // "other" is never asked, nor the log
    Connect(peer);
    EXPECT_FALSE(poll.Tick({0, 1}, {0}));
    EXPECT_FALSE(session.SessionExists());
    EXPECT_EQ(progress.Find(0), nullptr);
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
