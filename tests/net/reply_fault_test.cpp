// Every kind of reply the manager sends, cut off after each byte offset (for the long records
// a sample: the first and last 16 bytes and each side of every field boundary) and once
// stalled there past the time-out. Each time the session must close through the transport's
// error report, leave the model empty and the job order as it was, hand back what its Part
// says a failed exchange hands back, and let the next Connect work. The sanitizers see every
// path's memory.

#include "support/files.h"
#include "support/session_fixture.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <span>

namespace {

// Turns a std::array, whose length is part of its type, into Bytes, so that built requests of
// different sizes fit the one request field and the script's Expect.
template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// One client as the main window holds it, fresh for each fault.
struct Client {
    Client() { model.AddListener(window); }
    // The destructor body runs before the members are destroyed, so the session is still there to
    // delete the log files it fetched.
    ~Client() { session.DeleteCachedLogs(); }
    void Connect(const ScriptPeer& peer) {
        // Drops the calls recorded by an earlier Connect on the same Client, so that Messages()
        // tells only of the current attempt.
        window.calls.clear();
        window.managerBox = "127.0.0.1";
        session.SetManagerPort(peer.Port());
        flow.OnConnect();
    }
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The session refers to the model, the flow to the session and the window, and
    // loadResult to a field of the window, so each must come after what it refers to.
    QueueModel model;
    RecordingWindow window;
    ManagerSession session{model};
    ConnectionFlow flow{session, window};
    int& loadResult = window.loadResult;
};

// The order is that of the exchanges on a connection. Script and Run compare phases with > and >=,
// so a new phase must go in at the place where its exchange happens.
enum class Phase { Greeting, Qmgr, List, Ljob, Query };

// One reply to be damaged. The phases before Query leave request and ask empty: their exchange
// happens inside Connect, and Run calls ask for Query alone, since calling an empty std::function
// would throw.
struct ReplyKind {
    const char* what;
    Phase phase;
    Bytes request; // Query: what the client sends before the reply
    Bytes reply;
    // Offsets from the first byte of the whole reply, any leading count included, not from the
    // start of a record.
    std::vector<size_t> boundaries;
    // Query: runs the exchange on the connected client and checks what it handed back.
    std::function<void(Client&, const std::string& where)> ask;
};

// The start of a record at `base` and each of its fields.
void Add(std::vector<size_t>& out, size_t base, std::span<const size_t> fields) {
    out.push_back(base);
    for (size_t o : fields) {
        out.push_back(base + o);
    }
}

// Offsets in these tables count from the start of a record. Offset 0 is left out because Add puts
// in the base itself: with base 4 the cuts centre on 4, 8, 268 and 272.
constexpr size_t kServerFields[] = {4, 264, 268};
constexpr size_t kJobFields[] = {4,   264, 266, 268, 269, 272, 276, 280, 284, 288,
                                 292, 356, 372, 388, 404, 408, 412, 416, 420, 424,
                                 428, 432, 436, 440, 444, 448, 452, 456};
constexpr size_t kEntryFields[] = {4, 8, 12};
// Counts from the start of the system block, which sits inside two larger replies: at 272 in
// GREG's and at 20 in GMGR's.
constexpr size_t kSystemFields[] = {8,  12, 16, 20, 24, 28, 32, 34, 52,  56,
                                    64, 66, 68, 72, 76, 80, 84, 88, 216, 476};

// Where the fault test cuts a reply of `size` bytes.
std::set<size_t> CutPoints(size_t size, const std::vector<size_t>& boundaries) {
    // A set, because the head, the tail and the boundaries overlap in short replies and each cut
    // should run once.
    std::set<size_t> at;
    // The largest cut is size - 1, as a complete reply would be no fault. A 4-byte reply gives 0,
    // 1, 2 and 3; one of 100 bytes gives 0 to 15 and 84 to 99; up to 32 bytes every offset is
    // covered.
    for (size_t k = 0; k < size && k < 16; ++k) {
        at.insert(k);
        at.insert(size - 1 - k);
    }
    for (size_t b : boundaries) {
        // A boundary at 264 gives 263, 264 and 265: one byte short of the field's end, exactly on
        // it, and one byte into the next field. The offsets are unsigned, so a boundary of 0 would
        // wrap to a huge number, which the test against size drops.
        for (size_t k : {b - 1, b, b + 1}) {
            if (k < size) {
                at.insert(k);
            }
        }
    }
    return at;
}

const std::vector<ServerRecord> kServers = {MakeServer("alpha", 1), MakeServer("Beta", 2)};

// Each job has exactly two entries, and the LJOB offsets in Kinds count on that; change both
// together.
std::vector<FarmJob> Jobs() {
    return {{MakeJob("shot", 2, 7), {{1, kAssignedActive, 0, 0}, {2, kAssignedIdle, 0, 0}}},
            {MakeJob("next", 2, 8), {{2, kFailedRendering, 0, 0}, {1, kAssignedIdle, 0, 0}}}};
}

// The checks on the path before this call do not stop the test, so an empty path can get here and
// must not be opened as a file.
std::string ReadFileOrEmpty(const std::string& path) {
    return path.empty() ? std::string() : ReadWholeFile(path);
}

std::vector<ReplyKind> Kinds() {
    std::vector<ReplyKind> kinds;
    // Replies of one int32 need no boundaries, since CutPoints already takes all four offsets.
    kinds.push_back({"greeting", Phase::Greeting, {}, ByteWriter().Int32(1).Take(), {}, {}});
    kinds.push_back({"QMGR", Phase::Qmgr, {}, ByteWriter().Int32(0).Take(), {}, {}});

    ReplyKind list{"LIST", Phase::List, {}, ListReply(kServers), {}, {}};
    for (size_t i = 0; i < kServers.size(); ++i) {
        // The reply starts with a 4-byte count, and the records follow it without gaps.
        Add(list.boundaries, 4 + i * sizeof(ServerRecord), kServerFields);
    }
    kinds.push_back(list);

    ReplyKind ljob{"LJOB", Phase::Ljob, {}, LjobReply(Jobs()), {}, {}};
    // A job's record is followed directly by its own entries, so the second job starts one perJob
    // after the first, not one JobRecord after it.
    const size_t perJob = sizeof(JobRecord) + 2 * sizeof(JobServerEntry);
    for (size_t j = 0; j < 2; ++j) {
        const size_t base = 4 + j * perJob;
        Add(ljob.boundaries, base, kJobFields);
        for (size_t e = 0; e < 2; ++e) {
            const size_t entry = base + sizeof(JobRecord) + e * sizeof(JobServerEntry);
            Add(ljob.boundaries, entry, kEntryFields);
        }
    }
    kinds.push_back(ljob);

    JobProgress progress{};
    progress.framesProcessed = 42;
    // SYSTEMTIME has the day of the week between month and day: this is Sunday, 1 March 2026,
    // 10:00.
    progress.progressTime = SYSTEMTIME{2026, 3, 0, 1, 10, 0, 0, 0};
    kinds.push_back({"GPRG",
                     Phase::Query,
                     B(BuildGPRG("shot")),
                     AsBytes(progress),
                     {4, 8, 12, 28},
                     [](Client& c, const std::string& where) {
                         JobProgress out;
                         // The pattern makes an output that was never written fail the check
                         // below. A failed query must zero the whole struct, keeping neither the
                         // caller's old bytes nor the part of the reply that arrived.
                         std::memset(&out, 0x55, sizeof out);
                         EXPECT_EQ(c.session.GetJobProgress("shot", out), 0) << where;
                         EXPECT_EQ(AsBytes(out), Bytes(sizeof out, 0)) << where;
                     }});

    ServerJobStats stat{};
    stat.serverId = 1;
    stat.renderSeconds = 12.5;
    stat.frames = 3;
    ReplyKind gsta{"GSTA",
                   Phase::Query,
                   B(BuildGSTA("shot")),
                   ByteWriter().Int32(3).Raw(stat).Raw(stat).Raw(stat).Take(),
                   {},
                   [](Client& c, const std::string& where) {
                       // the three records are one receive: a cut anywhere keeps none
                       EXPECT_TRUE(c.session.GetJobServerStats("shot").empty()) << where;
                   }};
    for (size_t i = 0; i < 3; ++i) {
        constexpr size_t kStatFields[] = {4, 8, 16, 20};
        Add(gsta.boundaries, 4 + i * sizeof(ServerJobStats), kStatFields);
    }
    kinds.push_back(gsta);

    // The first boundaries in this row are 24 apart, one for each day's hours, and end at 7 * 24 =
    // 168.
    WeekSchedule week{};
    std::memset(week.hours, kHourAllowed, sizeof week.hours);
    week.attendedPriority = kPriorityLow;
    kinds.push_back({"GWKS",
                     Phase::Query,
                     B(BuildGWKS(2)),
                     AsBytes(week),
                     {24, 48, 72, 96, 120, 144, 168, 172},
                     [](Client& c, const std::string& where) {
                         WeekSchedule out;
                         std::memset(&out, 0x55, sizeof out);
                         EXPECT_EQ(c.session.GetWeekSchedule(2, out), 0) << where;
                         EXPECT_EQ(AsBytes(out), Bytes(sizeof out, 0)) << where;
                     }});

    ServerSystemInfo machine{};
    machine.system.processorCount = 2;
    SetFieldText(machine.system.userName, "render");
    ReplyKind greg{"GREG",
                   Phase::Query,
                   B(BuildGREG(2)),
                   AsBytes(machine),
                   {},
                   [](Client& c, const std::string& where) {
                       ServerSystemInfo out{};
                       EXPECT_EQ(c.session.GetServerSystemInfo(2, out), 0) << where;
                   }};
    Add(greg.boundaries, 272, kSystemFields);
    kinds.push_back(greg);

    ManagerInfo manager{};
    manager.versionTimes100 = 250;
    manager.servers = 2;
    ReplyKind gmgr{"GMGR",
                   Phase::Query,
                   B(BuildGMGR()),
                   AsBytes(manager),
                   {4, 20, 756, 760, 764, 768, 772, 776},
                   [](Client& c, const std::string& where) {
                       ManagerInfo out{};
                       EXPECT_EQ(c.session.GetManagerInfo(out), 0) << where;
                   }};
    Add(gmgr.boundaries, 20, kSystemFields);
    kinds.push_back(gmgr);

    // The logs: the cache file keeps what arrived, which for a text shorter than one chunk
    // is nothing; the name stays in the fetched list.
    static const std::string kLog = "INI 2026/03/01 10:00:00 Job initialized\r\n"
                                    "PRG 2026/03/01 10:01:00 SR:alpha FR:1 TM:83000 PH:512\n";
    // The length goes first, then the text. The first line is 41 bytes with its line end, so the
    // second boundary below is 4 + 40 + 1 = 45, where the second line starts.
    const Bytes logReply = ByteWriter().Int32(static_cast<int32_t>(kLog.size())).Text(kLog).Take();
    kinds.push_back({"GLOG",
                     Phase::Query,
                     B(BuildGLOG("shot", 0)),
                     logReply,
                     {4, 4 + kLog.find('\n') + 1},
                     [](Client& c, const std::string& where) {
                         std::string path;
                         EXPECT_EQ(c.session.FetchJobLog("shot", path), 0) << where;
                         EXPECT_FALSE(path.empty()) << where;
                         EXPECT_EQ(ReadFileOrEmpty(path), "") << where;
                         // The list holds just this one name because every fault gets a fresh
                         // Client.
                         EXPECT_EQ(c.session.FetchedJobLogs(), std::vector<std::string>{"shot"});
                     }});
    kinds.push_back({"MLOG",
                     Phase::Query,
                     B(BuildMLOG(2, 0)),
                     logReply,
                     {4, 4 + kLog.find('\n') + 1},
                     [](Client& c, const std::string& where) {
                         std::string path;
                         c.session.FetchServerLog(2, path);
                         EXPECT_FALSE(path.empty()) << where;
                         EXPECT_EQ(ReadFileOrEmpty(path), "") << where;
                         EXPECT_EQ(c.session.FetchedServerLogs().size(), 1u) << where;
                     }});

    // The control commands and SWKS: an int32 answer each, 0 when the exchange failed.
    const Bytes yes = ByteWriter().Int32(1).Take();
    using Command = std::function<int32_t(ManagerSession&)>;
    // The scripted answer is 1, so a command that returns 0 can't have taken it for a complete
    // answer. The lambda holds its own copy of command, because it runs long after this call has
    // returned.
    auto control = [&](const char* what, Bytes request, Command command) {
        kinds.push_back({what,
                         Phase::Query,
                         std::move(request),
                         yes,
                         {},
                         [command](Client& c, const std::string& where) {
                             EXPECT_EQ(command(c.session), 0) << where;
                         }});
    };
    control("DELE", B(BuildDELE("shot")), [](ManagerSession& s) { return s.DeleteJob("shot"); });
    control("DSRV", B(BuildDSRV("shot", 2)),
            [](ManagerSession& s) { return s.UnassignServer("shot", 2); });
    control("UPST", B(BuildUPST("shot", kJobInactive)),
            [](ManagerSession& s) { return s.SetJobState("shot", kJobInactive); });
    control("UPSV", B(BuildUPSV("shot", 2)),
            [](ManagerSession& s) { return s.ReactivateServer("shot", 2); });
    // The schedule is captured by value: the local one is gone once Kinds returns, before any
    // command runs.
    control("SWKS", B(BuildSWKS(2, week)),
            [week](ManagerSession& s) { return s.SetWeekSchedule(2, week); });
    // CHGO's acknowledgement; the ids would follow it
    control("CHGO", B(BuildCHGO(2)), [](ManagerSession& s) { return s.SendJobOrder({8, 7}); });
    return kinds;
}

class ReplyFaults : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so nothing is fetched without a valid
    // temporary directory.
    void SetUp() override { ASSERT_TRUE(cwd.isValid()); }
    // The scale outlives the test, and Run leaves it changed, also when an ASSERT ends it early.
    void TearDown() override { zedoz::SetTimeoutScaleForTesting(1.0); }

    // The script up to the reply under test, the reply's first `keep` bytes, then the fault;
    // then a second connection with an empty queue.
    static void Script(ScriptPeer& peer, const ReplyKind& kind, size_t keep, bool stall) {
        // Every exchange before the one under test is played in full. For Ljob that is the
        // greeting, QMGR and LIST. The greeting has no request, because the manager speaks first.
        if (kind.phase != Phase::Greeting) {
            peer.ReplyInt32(1);
        }
        if (kind.phase > Phase::Qmgr) {
            peer.Expect(B(BuildQMGR())).ReplyInt32(0);
        }
        if (kind.phase > Phase::List) {
            peer.Expect("LIST").Reply(ListReply(kServers));
        }
        if (kind.phase == Phase::Query) {
            peer.Expect("LJOB").Reply(LjobReply(Jobs()));
        }
        // The request is read before its damaged reply goes out. Greeting matches no branch,
        // having nothing to wait for.
        if (kind.phase == Phase::Qmgr) {
            peer.Expect(B(BuildQMGR()));
        } else if (kind.phase == Phase::List) {
            peer.Expect("LIST");
        } else if (kind.phase == Phase::Ljob) {
            peer.Expect("LJOB");
        } else if (kind.phase == Phase::Query) {
            peer.Expect(kind.request);
        }
        // The value of keep must not exceed the reply's size; 0 sends nothing, so the fault comes
        // before the first byte.
        peer.Reply(Bytes(kind.reply.begin(), kind.reply.begin() + static_cast<long>(keep)));
        if (stall) {
            peer.Stall();
        } else {
            peer.Close();
        }
        peer.AcceptNext();
        ScriptHandshake(peer);
        peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    }

    // An ASSERT in here leaves only this Run; the loop in the test goes on with the next cut.
    static void Run(const ReplyKind& kind, size_t keep, bool stall) {
        const std::string where = std::string(kind.what) + (stall ? " stalled" : " closed") +
                                  " after " + std::to_string(keep) + " bytes";
        // the usual scale for the exchanges that work, a smaller one for a stall to run out
        zedoz::SetTimeoutScaleForTesting(stall ? 0.02 : 0.05);
        ScriptPeer peer;
        Script(peer, kind, keep, stall);
        peer.Start();
        Client c;
        // Set before connecting, so the check further down shows that neither the load nor the
        // failure touched it.
        c.model.JobOrder() = {8, 7};
        c.Connect(peer);
        // A query needs a working session with both jobs loaded before its fault can count. In the
        // other phases the fault has already struck inside Connect.
        if (kind.phase == Phase::Query) {
            ASSERT_TRUE(c.session.SessionExists()) << where;
            ASSERT_EQ(c.model.JobCount(), 2) << where;
            kind.ask(c, where);
        } else {
            // The greeting and QMGR come before the load, so their faults leave -1; a fault in
            // LIST or LJOB gives 0.
            EXPECT_EQ(c.loadResult, kind.phase >= Phase::List ? 0 : -1) << where;
        }
        EXPECT_FALSE(c.session.SessionExists()) << where;
        EXPECT_FALSE(c.session.Connected()) << where;
        EXPECT_EQ(c.model.ServerCount(), 0) << where;
        EXPECT_EQ(c.model.JobCount(), 0) << where;
        EXPECT_EQ(c.model.JobOrder(), (std::vector<int32_t>{8, 7})) << where;
        const std::vector<std::string> messages = c.window.Messages();
        // One fault must be reported once, not again by each layer it passes through. This is an
        // ASSERT because messages[0] is read next.
        ASSERT_EQ(messages.size(), 1u) << where;
        // With a start position of 0, rfind can match only at the beginning, so this is a test for
        // the prefix.
        EXPECT_EQ(messages[0].rfind("message error [ Queue Manager Transport Error   ] ", 0), 0u)
            << where << ": " << messages[0];
        EXPECT_NE(messages[0].find(stall ? "timed out" : "closed the connection"),
                  std::string::npos)
            << where << ": " << messages[0];

        zedoz::SetTimeoutScaleForTesting(0.05);
        // The same Client connects again, so anything the failed session left behind would show
        // here. The peer now plays its second connection, where LIST and LJOB both answer with a
        // count of 0.
        c.Connect(peer);
        EXPECT_TRUE(c.session.SessionExists()) << where;
        EXPECT_EQ(c.loadResult, 1) << where;
        c.session.CloseSession();
        EXPECT_EQ(peer.Finish(), std::vector<std::string>{}) << where;
    }

    TemporaryWorkingDirectory cwd;
};

TEST_F(ReplyFaults, EveryReplyCutAnywhereClosesTheSessionCleanly) {
    for (const ReplyKind& kind : Kinds()) {
        const std::set<size_t> cuts = CutPoints(kind.reply.size(), kind.boundaries);
        for (size_t keep : cuts) {
            Run(kind, keep, false);
        }
        // One stall per kind, as each has to wait for the time-out to run out. It comes halfway: a
        // 4-byte reply stalls after 2 bytes.
        Run(kind, kind.reply.size() / 2, true);
    }
}

} // namespace
