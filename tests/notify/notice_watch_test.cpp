// What the notifications are told, from the real model, progress cache, failure reasons and
// session: a load compared with the one before it, progress answers that reach a job's last
// frame, the log's words for a failure, and a connection lost and restored against the scripted
// manager.

#include "notify/notice_watch.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/null_progress.h"
#include "support/script_peer.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Preferences AllOn() {
    Preferences p;
    p.notifyJobCompleted = p.notifyServerFailed = p.notifyConnectionLost = true;
    return p;
}

SYSTEMTIME At(uint16_t hour, uint16_t minute, uint16_t second) {
    return SYSTEMTIME{2026, 12, 1, 21, hour, minute, second, 0};
}

JobServerEntry E(uint32_t id, int32_t state) {
    return {id, state, 0, 0};
}

// A job of frames 1 to 33, started at 10:00:00 and, when complete, finished at 10:12:34.
struct JobSpec {
    std::string name;
    uint16_t state = kJobActive;
    std::vector<JobServerEntry> entries = {};
};

JobRecord Record(const JobSpec& j) {
    JobRecord r = MakeJob(j.name, 0);
    r.state = j.state;
    r.firstFrame = 1;
    r.lastFrame = 33;
    r.everyNth = 1;
    r.started = At(10, 0, 0);
    if (j.state == kJobComplete) {
        r.finished = At(10, 12, 34);
    }
    return r;
}

// What LoadQueue does with the model, without the wire: servers r1, r2 and r3 (ids 1 to 3).
void Load(QueueModel& m, const std::vector<JobSpec>& jobs) {
    m.BeginLoad();
    for (uint32_t id = 1; id <= 3; ++id) {
        m.AppendServer(MakeServer("r" + std::to_string(id), id));
    }
    for (const JobSpec& j : jobs) {
        m.AddLoadedEntries(m.AppendJob(Record(j)), j.entries);
    }
    m.EndLoad(true);
}

JobProgress Answer(int32_t frames, SYSTEMTIME at) {
    JobProgress p{};
    p.framesProcessed = frames;
    p.progressTime = at;
    return p;
}

// The parts the window holds, and a watch over them that records what it tells.
struct Rig {
    explicit Rig(const Preferences& p = AllOn()) : preferences(p) {}
    // every line told since the last look, as the status bar would show them
    Lines Told() {
        watch.Flush();
        Lines lines;
        for (const Notice& n : notices) {
            lines.push_back(n.line);
        }
        notices.clear();
        return lines;
    }

    TemporaryWorkingDirectory dir;
    Preferences preferences;
    QueueModel model;
    ManagerSession session{model};
    JobProgressCache progress{model};
    FailureReasons reasons{model};
    std::vector<Notice> notices;
    int wakes = 0;
    NoticeWatch watch{model,
                      session,
                      reasons,
                      progress,
                      preferences,
                      [this](const Notice& n) { notices.push_back(n); },
                      [this] { ++wakes; }};
};

TEST(NoticeWatch, ALoadIsComparedWithTheOneBefore) {
    const std::vector<JobSpec> five = {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}};
    std::vector<JobSpec> fiveDone = five;
    for (JobSpec& j : fiveDone) {
        j.state = kJobComplete;
    }
    struct Case {
        const char* what;
        std::vector<JobSpec> before;
        std::function<void(QueueModel&)> between;
        std::vector<JobSpec> after;
        Lines told;
        std::string job; // the one the notice selects
    } cases[] = {
        {"a job completed",
         {{"Logo_Spin"}},
         nullptr,
         {{"Logo_Spin", kJobComplete}},
         {"Logo_Spin completed: 33 frames in 00:12:34"},
         "Logo_Spin"},
        {"a server newly failed",
         {{"Shot", kJobActive, {E(1, kAssignedActive), E(2, kAssignedIdle)}}},
         nullptr,
         {{"Shot", kJobActive, {E(1, kFailedRendering), E(2, kAssignedIdle)}}},
         {"r1 failed on Shot: Failed rendering"},
         "Shot"},
        {"a server the job did not list, listed failed",
         {{"Shot", kJobActive, {E(1, kAssignedActive)}}},
         nullptr,
         {{"Shot", kJobActive, {E(1, kAssignedActive), E(2, kFailedConnection)}}},
         {"r2 failed on Shot: Failed connection"},
         "Shot"},
        {"a failure already known at connect, and one kind of failure for the other",
         {{"Shot", kJobActive, {E(1, kFailedRendering), E(2, kFailedRendering)}}},
         nullptr,
         {{"Shot", kJobActive, {E(1, kFailedRendering), E(2, kFailedConnection)}}},
         {},
         ""},
        {"a job removed, by the manager and by the program",
         {{"Logo_Spin"}, {"Shot"}, {"Other"}},
         [](QueueModel& m) { m.RemoveJob(2); },
         {{"Shot"}},
         {},
         ""},
        {"many completed at once, folded",
         five,
         nullptr,
         fiveDone,
         {"5 jobs completed: A, B, C and 2 more"},
         "A"},
        {"both kinds at once",
         {{"A"}, {"Shot", kJobActive, {E(1, kAssignedActive)}}, {"B"}},
         nullptr,
         {{"A", kJobComplete}, {"Shot", kJobActive, {E(1, kFailedRendering)}}, {"B", kJobComplete}},
         {"r1 failed on Shot: Failed rendering; 2 jobs completed: A and B"},
         "Shot"},
        {"the program put a failed server back to work, and it failed again",
         {{"Shot", kJobActive, {E(1, kFailedRendering)}}},
         [](QueueModel& m) { m.SetEntryState(0, 0, kAssignedIdle); },
         {{"Shot", kJobActive, {E(1, kFailedRendering)}}},
         {"r1 failed on Shot: Failed rendering"},
         "Shot"},
        {"jobs added, one complete and one with a failed server",
         {{"Old"}},
         nullptr,
         {{"Old"}, {"New", kJobComplete}, {"Fresh", kJobActive, {E(2, kFailedConnection)}}},
         {"r2 failed on Fresh: Failed connection; New completed: 33 frames in 00:12:34"},
         "Fresh"},
        {"a job run again, and servers put back to work",
         {{"Logo_Spin", kJobComplete}, {"Shot", kJobActive, {E(1, kFailedRendering)}}},
         nullptr,
         {{"Logo_Spin"}, {"Shot", kJobActive, {E(1, kAssignedActive)}}},
         {},
         ""},
        {"the queue cleared between: nothing to compare with",
         {{"Logo_Spin"}, {"Shot", kJobActive, {E(1, kAssignedActive)}}},
         [](QueueModel& m) { m.ClearQueue(); },
         {{"Logo_Spin", kJobComplete}, {"Shot", kJobActive, {E(1, kFailedRendering)}}},
         {},
         ""},
        {"a server the table does not know",
         {{"Shot", kJobActive, {E(9, kAssignedActive)}}},
         nullptr,
         {{"Shot", kJobActive, {E(9, kFailedRendering)}}},
         {},
         ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        Load(rig.model, c.before);
        EXPECT_TRUE(rig.Told().empty()) << c.what << ": the first load is what was so already";
        if (c.between) {
            c.between(rig.model);
        }
        Load(rig.model, c.after);
        rig.watch.Flush();
        ASSERT_LE(rig.notices.size(), 1u) << c.what;
        const std::string job = rig.notices.empty() ? "" : rig.notices.front().job;
        EXPECT_EQ(rig.Told(), c.told) << c.what;
        EXPECT_EQ(job, c.job) << c.what;
    }
}

TEST(NoticeWatch, EachPreferenceKeepsItsKindQuiet) {
    Rig rig;
    Load(rig.model, {{"A"}, {"Shot", kJobActive, {E(1, kAssignedActive)}}});
    rig.preferences.notifyJobCompleted = false;
    Load(rig.model, {{"A", kJobComplete}, {"Shot", kJobActive, {E(1, kFailedRendering)}}});
    EXPECT_EQ(rig.Told(), (Lines{"r1 failed on Shot: Failed rendering"}));
    rig.preferences.notifyJobCompleted = true;
    rig.preferences.notifyServerFailed = false;
    Load(rig.model, {{"A", kJobComplete}, {"Shot", kJobActive, {E(1, kAssignedActive)}}, {"B"}});
    Load(
        rig.model,
        {{"A", kJobComplete}, {"Shot", kJobActive, {E(1, kFailedRendering)}}, {"B", kJobComplete}});
    EXPECT_EQ(rig.Told(), (Lines{"B completed: 33 frames in 00:12:34"}));
}

// The jobs table's progress answers: a job seen reaching its last frame is told then, and not
// again when the next load shows it complete; an answer that shows the end the first time the
// job is asked about says nothing of when it came.
TEST(NoticeWatch, ProgressAnswersTellACompletionOnce) {
    Rig rig;
    Load(rig.model, {{"Logo_Spin"}, {"Other"}, {"Quiet"}});
    rig.progress.Set(0, Answer(30, At(10, 4, 0)));
    rig.progress.Set(1, Answer(20, At(10, 4, 0)));
    rig.progress.Set(2, Answer(33, At(10, 4, 0)));
    EXPECT_TRUE(rig.Told().empty());

    rig.progress.Set(0, Answer(33, At(10, 5, 0)));
    rig.progress.Set(1, Answer(33, At(10, 6, 0)));
    // one tick's answers are one notice
    EXPECT_EQ(rig.Told(), (Lines{"2 jobs completed: Logo_Spin and Other"}));
    rig.progress.Set(0, Answer(33, At(10, 5, 5)));
    EXPECT_TRUE(rig.Told().empty());

    // Logo_Spin moved down by one, so the answer goes with the job and not with its index
    Load(rig.model, {{"New"}, {"Logo_Spin", kJobComplete}, {"Other"}, {"Quiet", kJobComplete}});
    EXPECT_EQ(rig.Told(), (Lines{"Quiet completed: 33 frames in 00:12:34"}));

    // frames back below the end (the job was run again): its end is news again
    rig.progress.Set(2, Answer(5, At(11, 0, 0)));
    rig.progress.Set(2, Answer(33, At(11, 2, 3)));
    EXPECT_EQ(rig.Told(), (Lines{"Other completed: 33 frames in 01:02:03"}));
    Load(rig.model, {{"New"}, {"Logo_Spin", kJobComplete}, {"Other", kJobComplete}});
    EXPECT_TRUE(rig.Told().empty());

    // an inactive job at its last frame has not completed
    Load(rig.model, {{"New", kJobInactive}});
    rig.progress.Set(0, Answer(1, At(11, 0, 0)));
    rig.progress.Set(0, Answer(33, At(11, 1, 0)));
    EXPECT_TRUE(rig.Told().empty());
}

// Events told are gathered until the owner flushes, and the owner is asked to once per event.
TEST(NoticeWatch, NothingIsToldUntilTheFlush) {
    Rig rig;
    Load(rig.model, {{"A"}, {"B"}});
    EXPECT_EQ(rig.wakes, 0);
    Load(rig.model, {{"A", kJobComplete}, {"B"}});
    EXPECT_TRUE(rig.notices.empty());
    EXPECT_EQ(rig.wakes, 1);
    Load(rig.model, {{"A", kJobComplete}, {"B", kJobComplete}});
    EXPECT_EQ(rig.Told(), (Lines{"2 jobs completed: A and B"}));
    Load(rig.model, {{"A", kJobComplete}, {"B", kJobComplete}});
    EXPECT_EQ(rig.wakes, 2);
}

Bytes LogText(const std::string& text) {
    return ByteWriter().Int32(static_cast<int32_t>(text.size())).Text(text).Take();
}

template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

class AgainstTheManager : public ::testing::Test {
  protected:
    void SetUp() override { zedoz::SetTimeoutScaleForTesting(0.05); }
    void TearDown() override { zedoz::SetTimeoutScaleForTesting(1.0); }

    bool Connect(const ScriptPeer& peer, const std::string& name = "127.0.0.1") {
        rig.session.SetManagerPort(peer.Port());
        return rig.session.Connect(name) == ManagerSession::ConnectResult::Opened;
    }
    int LoadQueue() {
        NullProgress progress;
        return rig.session.LoadQueue(progress);
    }

    Rig rig;
};

// "shot" with r1 and r2 in the given states.
void ScriptLoad(ScriptPeer& peer, int32_t r1, int32_t r2) {
    JobRecord shot = Record({"shot"});
    peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 1), MakeServer("r2", 2)}));
    peer.Expect("LJOB").Reply(LjobReply({{shot, {E(1, r1), E(2, r2)}}}));
}

// The log's words come with a failure when the log was read after the server failed; a reason
// known from before the server was put back to work says nothing of its new failure.
TEST_F(AgainstTheManager, AFailureGivesTheReasonTheLogAlreadyHolds) {
    ScriptPeer peer;
    ScriptHandshake(peer);
    ScriptLoad(peer, kFailedRendering, kAssignedActive);
    peer.Expect(B(BuildGLOG("shot", 0)))
        .Reply(LogText("ERR 21/12/2026 04:03:00 FR:12 SR:r1 ER:Out of memory\n"
                       "ERR 21/12/2026 04:05:00 FR:14 SR:R2 ER:Disk full\n"));
    ScriptLoad(peer, kFailedRendering, kFailedRendering);
    ScriptLoad(peer, kFailedRendering, kFailedRendering);
    peer.Expect(B(BuildGLOG("shot", 2)))
        .Reply(LogText("ERR 21/12/2026 05:00:00 FR:20 SR:r1 ER:Shader compile failed\n"));
    ScriptLoad(peer, kFailedRendering, kFailedRendering);
    peer.Start();
    ASSERT_TRUE(Connect(peer));
    ASSERT_EQ(LoadQueue(), 1);
    ASSERT_TRUE(rig.reasons.Refresh(rig.session, rig.model, 0));
    ASSERT_EQ(LoadQueue(), 1);
    EXPECT_EQ(rig.Told(), (Lines{"r2 failed on shot: Failed rendering: frame 14, Disk full, "
                                 "21/12/2026 04:05:00"}));

    rig.model.SetEntryState(0, 0, kAssignedIdle); // a retry; the log is not read again
    ASSERT_EQ(LoadQueue(), 1);
    EXPECT_EQ(rig.Told(), (Lines{"r1 failed on shot: Failed rendering"}));

    rig.model.SetEntryState(0, 0, kAssignedIdle);
    ASSERT_TRUE(rig.reasons.Refresh(rig.session, rig.model, 0));
    ASSERT_EQ(LoadQueue(), 1);
    EXPECT_EQ(rig.Told(), (Lines{"r1 failed on shot: Failed rendering: frame 20, Shader compile "
                                 "failed, 21/12/2026 05:00:00"}));
    rig.session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

// Records the text the session gave with its end.
struct CloseText : SessionListener {
    std::string text;
    void SessionClosed(SessionEnd, std::string_view t) override { text = std::string(t); }
};

TEST_F(AgainstTheManager, ALostConnectionIsToldAndSoIsItsReturn) {
    CloseText closed;
    rig.session.AddListener(closed);
    ScriptPeer peer;
    ScriptHandshake(peer);
    ScriptLoad(peer, kAssignedActive, kAssignedActive);
    peer.Expect("LIST").Close();
    peer.AcceptNext();
    ScriptHandshake(peer);
    peer.AcceptNext();
    ScriptHandshake(peer);
    peer.Expect("LIST").Close();
    peer.AcceptNext();
    ScriptHandshake(peer);
    peer.Start();

    ASSERT_TRUE(Connect(peer));
    ASSERT_EQ(LoadQueue(), 1);
    EXPECT_TRUE(rig.Told().empty()); // connecting is no news
    EXPECT_EQ(LoadQueue(), 0);
    ASSERT_FALSE(rig.session.SessionExists());
    ASSERT_FALSE(closed.text.empty());
    EXPECT_EQ(rig.Told(), (Lines{"Connection to 127.0.0.1 lost: " + closed.text}));
    EXPECT_EQ(rig.session.LastConnectedName(), "127.0.0.1");

    // a connect that fails meanwhile keeps the loss; the next session with that manager ends it
    rig.session.SetManagerPort(DeadPort());
    EXPECT_NE(rig.session.Connect("127.0.0.1"), ManagerSession::ConnectResult::Opened);
    EXPECT_TRUE(rig.Told().empty());
    ASSERT_TRUE(Connect(peer));
    EXPECT_EQ(rig.Told(), (Lines{"Connection to 127.0.0.1 restored"}));

    // closed by the program: no news, and no return to tell
    rig.session.CloseSession();
    ASSERT_TRUE(Connect(peer));
    EXPECT_TRUE(rig.Told().empty());

    // lost again, and then another manager's session: nothing is restored
    EXPECT_EQ(LoadQueue(), 0);
    EXPECT_EQ(rig.Told().size(), 1u);
    ASSERT_TRUE(Connect(peer, "127.0.0.1:" + std::to_string(peer.Port())));
    EXPECT_TRUE(rig.Told().empty());
    rig.session.CloseSession();
    rig.session.RemoveListener(closed);
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
