// LoadQueue against a scripted manager: what a good load builds, and that every way a load can
// go wrong leaves the model empty without crashing, hanging or allocating from a count.

#include "support/session_fixture.h"

#include <gtest/gtest.h>

namespace {

using Load = SessionFixture;

// The reply lists id 2 before id 1, so a result that comes out as 1, 2 cannot simply be following
// the order of the list.
std::vector<ServerRecord> TwoServers() {
    return {MakeServer("zeta", 2), MakeServer("Alpha", 1)};
}

// The three jobs arrive with no entry, with an entry for one listed server, and with an entry for
// an id the list does not have. For each listed server that a job does not mention, the load adds
// an entry in state 16.
TEST_F(Load, MergesExcludedServersAndKeepsUnlistedOnes) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").Reply(ListReply(TwoServers()));
    peer.Expect("LJOB").Reply(LjobReply({
        {MakeJob("none", 0), {}},
        {MakeJob("some", 0), {{2, kAssignedActive, 0, 0}}},
        {MakeJob("ghost", 0), {{77, kFailedRendering, 0, 0}}},
    }));
    peer.Start();
    ConnectTo(peer);
    ASSERT_EQ(loadResult, 1);
    ASSERT_EQ(model.ServerCount(), 2);
    ASSERT_EQ(model.JobCount(), 3);
    // Flattens a job's entries to id and state pairs in stored order, so the comparisons below
    // check the order as well as the content.
    auto states = [&](int job) {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const auto& e : model.Job(job).entries) {
            out.emplace_back(e.serverId, e.state);
        }
        return out;
    };
    using V = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(states(0), (V{{1, 16}, {2, 16}}));
    // Server 2 came with its own entry and keeps state 11; only server 1 is filled in, and it goes
    // in front of the entry that was received.
    EXPECT_EQ(states(1), (V{{1, 16}, {2, 11}}));
    // the unlisted server stays first and suppresses no excluded entry
    EXPECT_EQ(states(2), (V{{77, 12}, {1, 16}, {2, 16}}));
    // The failed entry belongs to id 77, which is not in the server list, so the job's summary
    // does not report a failure.
    EXPECT_FALSE(model.GetJobServerSummary(2).failed);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Load, RecordsWithAnotherTagAreDropped) {
    ScriptPeer peer;
    Handshake(peer);
    ServerRecord bad = MakeServer("bad", 9);
    // The dropped record still takes up its full length in the reply: the good one behind it is
    // read from the right place.
    bad.tag = 249;
    peer.Expect("LIST").Reply(ListReply({bad, MakeServer("good", 1)}));
    JobRecord badJob = MakeJob("dropped", 5); // its five entries are never read
    badJob.tag = 0;
    ByteWriter ljob;
    // The count covers both records, the dropped one included. No entry bytes follow the first, so
    // a client that went by its count of five would take the bytes of "kept" for entries.
    ljob.Int32(2).Raw(badJob).Raw(MakeJob("kept", 0));
    peer.Expect("LJOB").Reply(ljob.Take());
    peer.Start();
    ConnectTo(peer);
    EXPECT_EQ(loadResult, 1);
    ASSERT_EQ(model.ServerCount(), 1);
    ASSERT_EQ(model.JobCount(), 1);
    EXPECT_EQ(FieldText(model.Job(0).record.name), "kept");
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Load, EmptyManagerNeverSetsTheRange) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    EXPECT_EQ(loadResult, 1);
    for (const auto& c : window.calls) {
        // rfind with position 0 can match only at the start of the string, so this is a test for
        // the prefix.
        EXPECT_EQ(c.rfind("progress range", 0), std::string::npos) << c;
    }
    EXPECT_TRUE(window.Called("progress done Ready"));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Load, RangeTravelsAsSixteenBits) {
    ScriptPeer peer;
    Handshake(peer);
    std::vector<ServerRecord> many;
    // Ids start at 1 and differ, so no two records share one.
    for (uint32_t i = 0; i < 65536; ++i) {
        many.push_back(MakeServer(std::string("s").append(std::to_string(i)), i + 1));
    }
    peer.Expect("LIST").Reply(ListReply(many)).Expect("LJOB").ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    EXPECT_EQ(loadResult, 1);
    EXPECT_TRUE(window.Called("progress range 1")); // 65537 in 16 bits
    // Only the range sent to the window is cut to 16 bits; the model holds all the servers.
    EXPECT_EQ(model.ServerCount(), 65536);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

// The whole LIST and LJOB replies of a small farm, cut at a chosen byte.
TEST_F(Load, ACutAnywhereEmptiesTheModel) {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(3, 2, true, servers, jobs);
    const Bytes list = ListReply(servers);
    const Bytes ljob = LjobReply(jobs);
    struct Case {
        const char* what;
        bool inList;
        // The number of bytes sent before the reply stops. The count takes the first 4, so 4 +
        // 1480 + 8 passes the count and one job record and ends 8 bytes into an entry.
        size_t keep;
        // The peer goes silent with the connection open instead of closing it, so only the
        // client's own time-out can end the load.
        bool stall;
    } cases[] = {
        {"in the server count", true, 2, false},
        {"in a server record", true, 4 + 272 + 100, false},
        {"in the job count", false, 3, false},
        {"in a job record", false, 4 + 700, false},
        {"in an entry", false, 4 + 1480 + 8, false},
        // records and entries wait 20 s each, where the counts wait 5
        {"time-out on the last job's last entry", false, ljob.size() - 16, true},
    };
    // The session and model are the same ones throughout, so each case after the first also shows
    // that a connection can be made after a failed load.
    for (const Case& c : cases) {
        ScriptPeer peer;
        Handshake(peer);
        peer.Expect("LIST");
        // A load cut in the server list ends there, so the script expects no LJOB request in those
        // cases.
        if (c.inList) {
            peer.Reply(Bytes(list.begin(), list.begin() + static_cast<long>(c.keep)));
        } else {
            peer.Reply(list).Expect("LJOB");
            peer.Reply(Bytes(ljob.begin(), ljob.begin() + static_cast<long>(c.keep)));
        }
        if (c.stall) {
            peer.Stall();
        } else {
            peer.Close();
        }
        peer.Start();
        // Messages of the case before would otherwise be counted in the check for exactly one.
        window.calls.clear();
        ConnectTo(peer);
        EXPECT_EQ(loadResult, 0) << c.what;
        // In the job cases the server list had arrived whole, and it must go too: a failed load
        // keeps no part of what it read.
        EXPECT_EQ(model.ServerCount(), 0) << c.what;
        EXPECT_EQ(model.JobCount(), 0) << c.what;
        EXPECT_FALSE(session.SessionExists()) << c.what;
        ASSERT_EQ(window.Messages().size(), 1u) << c.what;
        const char* why = c.stall ? "timed out after 20 s" : "the manager closed the connection";
        EXPECT_NE(window.Messages()[0].find(why), std::string::npos) << window.Messages()[0];
        EXPECT_TRUE(window.Called("progress done Ready")) << c.what;
        // the load failed with the session: Connect is offered again
        EXPECT_TRUE(flow.ConnectEnabled()) << c.what;
        EXPECT_FALSE(window.Called("open monitor if wanted")) << c.what;
        EXPECT_TRUE(peer.Finish().empty()) << c.what;
    }
}

// Each of the three counts, of servers, of jobs and of the entries named inside a job record, is
// tried once negative and once far too large.
TEST_F(Load, DishonestCountsFailCleanly) {
    struct Case {
        const char* what;
        Bytes list;
        Bytes ljob; // empty: LJOB is never asked for
    } cases[] = {
        {"negative server count", ByteWriter().Int32(-1).Take(), {}},
        {"absurd server count", ByteWriter().Int32(0x7fffffff).Take(), {}},
        {"negative job count", ByteWriter().Int32(0).Take(), ByteWriter().Int32(-5).Take()},
        {"absurd job count", ByteWriter().Int32(0).Take(), ByteWriter().Int32(1 << 30).Take()},
        {"negative entry count", ByteWriter().Int32(0).Take(),
         ByteWriter().Int32(1).Raw(MakeJob("j", -1)).Take()},
        {"absurd entry count", ByteWriter().Int32(0).Take(),
         ByteWriter().Int32(1).Raw(MakeJob("j", 0x40000000)).Take()},
    };
    for (const Case& c : cases) {
        ScriptPeer peer;
        Handshake(peer);
        peer.Expect("LIST").Reply(c.list);
        // With a bad server count the load must end before LJOB, and the script would not be met
        // if it were expected.
        if (!c.ljob.empty()) {
            peer.Expect("LJOB").Reply(c.ljob);
        }
        peer.Stall(); // the client must give up by itself, not wait for records
        peer.Start();
        window.calls.clear();
        ConnectTo(peer);
        EXPECT_EQ(loadResult, 0) << c.what;
        EXPECT_EQ(model.JobCount(), 0) << c.what;
        EXPECT_FALSE(session.SessionExists()) << c.what;
        ASSERT_EQ(window.Messages().size(), 1u) << c.what;
        // The wording tells a refused count from a wait that ran out: a client that believed the
        // count would sit waiting for records and report a time-out instead.
        EXPECT_NE(window.Messages()[0].find("impossible"), std::string::npos)
            << window.Messages()[0];
        EXPECT_TRUE(peer.Finish().empty()) << c.what;
    }
}

} // namespace
