// The on-demand queries against a scripted manager: what each hands back, on success and on
// failure, and that no count makes the client allocate or wait for what never comes.

#include "support/session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Plays a manager's side of the on-demand queries from a script and checks what the session hands
// back. A test lists the expected requests and their replies on a ScriptPeer, connects, and then
// calls the session in the same order as the script. The fixture supplies the session and the
// window that records messages. Each test ends with the peer's Finish, whose result has to be
// empty.
class Queries : public SessionFixture {
  protected:
    // Connects with an empty queue; the script's later steps answer the queries.
    template <size_t N>
    static Bytes B(const std::array<uint8_t, N>& a) {
        return Bytes(a.begin(), a.end());
    }
};

TEST_F(Queries, ProgressAndScheduleZeroTheirOutputOnFailure) {
    ScriptPeer peer;
    EmptyQueue(peer);
    JobProgress sent{};
    sent.framesProcessed = 42;
    // The same request is scripted twice, so one output variable meets a whole reply first and a
    // broken one after it.
    peer.Expect(B(BuildGPRG("shot"))).Reply(AsBytes(sent));
    peer.Expect(B(BuildGPRG("shot"))).Reply(Bytes(50, 1)).Close(); // cut short
    Connect(peer);

    JobProgress got{};
    EXPECT_EQ(session.GetJobProgress("shot", got), 1);
    EXPECT_EQ(got.framesProcessed, 42);
    EXPECT_EQ(session.GetJobProgress("shot", got), 0);
    // got still held 42 from the first call, so a zero here shows that the failed call cleared it.
    EXPECT_EQ(got.framesProcessed, 0);
    EXPECT_FALSE(session.SessionExists());
    WeekSchedule ws;
    // Filled with sevens so that the zero checked below must have been written by the call.
    std::memset(&ws, 7, sizeof ws);
    EXPECT_EQ(session.GetWeekSchedule(1, ws), 0); // no session: nothing sent, zeroed
    EXPECT_EQ(ws.hours[0][0], 0);
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Queries, StatisticsCountsAreCheckedAndRecordsKeptAsFarAsTheyArrived) {
    ServerJobStats one{};
    one.serverId = 5;
    one.renderSeconds = 12.5;
    one.frames = 3;
    // The announced count and the records really sent are separate, so a reply can promise more
    // than it holds: reply(2, 1) announces two and brings one.
    auto reply = [&](int32_t count, int32_t records) {
        ByteWriter w;
        w.Int32(count);
        for (int32_t i = 0; i < records; ++i) {
            w.Raw(one);
        }
        return w.Take();
    };
    // A slice counts only when all of it arrived. With 8192 announced and 4106 sent, the first
    // 4096 are returned and the other 10 dropped; with 2 announced and 1 sent, nothing is
    // returned. A negative or huge count ends the session even though the peer keeps the
    // connection open.
    struct Case {
        const char* what;
        Bytes reply;
        bool close;
        size_t records;
        bool sessionKept;
    } cases[] = {
        {"none", ByteWriter().Int32(0).Take(), false, 0, true},
        {"two", reply(2, 2), false, 2, true},
        {"cut in the second record", reply(2, 1), true, 0, false},
        // records arrive in slices of 4,096; the whole ones before the cut are kept
        {"cut in the second slice", reply(8192, 4096 + 10), true, 4096, false},
        {"negative", ByteWriter().Int32(-3).Take(), false, 0, false},
        {"beyond reason", ByteWriter().Int32(0x7fffffff).Take(), false, 0, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own peer, since some of them end the session.
        ScriptPeer peer;
        EmptyQueue(peer);
        peer.Expect(B(BuildGSTA("shot"))).Reply(c.reply);
        if (c.close) {
            peer.Close();
        }
        Connect(peer);
        window.calls.clear();
        const auto stats = session.GetJobServerStats("shot");
        EXPECT_EQ(stats.size(), c.records) << c.what;
        EXPECT_TRUE(std::all_of(stats.begin(), stats.end(), [](const ServerJobStats& s) {
            return s.serverId == 5 && s.renderSeconds == 12.5 && s.frames == 3;
        })) << c.what;
        EXPECT_EQ(session.SessionExists(), c.sessionKept) << c.what;
        if (session.SessionExists()) {
            session.CloseSession();
        }
        EXPECT_TRUE(peer.Finish().empty()) << c.what;
    }
}

TEST_F(Queries, StatisticsHaveOneTimeOutForTheWholeReply) {
    // four slices, each well within the time-out, all of them well beyond it
    const Bytes slice(4096 * sizeof(ServerJobStats), 0);
    // This comes to 100, as 5000 * 0.05 is 250. Three pauses add up to 300, so a limit that
    // started anew with each slice would not be reached.
    const int pause = static_cast<int>(5000 * 0.05 * 0.4);
    ScriptPeer peer;
    EmptyQueue(peer);
    peer.Expect(B(BuildGSTA("shot"))).ReplyInt32(4 * 4096).Reply(slice);
    for (int i = 1; i < 4; ++i) {
        peer.Pause(pause).Reply(slice);
    }
    Connect(peer);
    // Drops what connecting recorded, so the single message counted below comes from the query.
    window.calls.clear();
    const auto stats = session.GetJobServerStats("shot");
    EXPECT_LT(stats.size(), 4u * 4096);
    EXPECT_FALSE(session.SessionExists());
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_NE(window.Messages()[0].find("timed out"), std::string::npos) << window.Messages()[0];
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Queries, ScheduleByNameFindsTheServerWithoutCase) {
    ScriptPeer peer;
    Handshake(peer);
    // The queue is scripted by hand here because the name lookup needs a server in the list.
    peer.Expect("LIST").Reply(ListReply({MakeServer("Render01", 0x0A000005u)}));
    peer.Expect("LJOB").ReplyInt32(0);
    WeekSchedule ws{};
    ws.hours[2][3] = kHourAllowed;
    // The request carries the id found for the name, and the 9 sent back is what the call returns.
    peer.Expect(B(BuildSWKS(0x0A000005u, ws))).ReplyInt32(9);
    Connect(peer);
    EXPECT_EQ(session.SetWeekScheduleByName("RENDER01", ws), 9);
    // The script has no step for this call; an unknown name gives 0.
    EXPECT_EQ(session.SetWeekScheduleByName("render02", ws), 0); // nothing sent
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Queries, MachineAndManagerInformation) {
    ScriptPeer peer;
    EmptyQueue(peer);
    ServerSystemInfo machine{};
    machine.system.processorCount = 4;
    ManagerInfo manager{};
    manager.versionTimes100 = 250;
    peer.Expect(B(BuildGREG(3))).Reply(AsBytes(machine));
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(manager));
    Connect(peer);
    ServerSystemInfo gotMachine{};
    ManagerInfo gotManager{};
    EXPECT_EQ(session.GetServerSystemInfo(3, gotMachine), 1);
    EXPECT_EQ(gotMachine.system.processorCount, 4u);
    EXPECT_EQ(session.GetManagerInfo(gotManager), 1);
    EXPECT_EQ(gotManager.versionTimes100, 250);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
