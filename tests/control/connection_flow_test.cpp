// The Connect command, the transport's reports and CloseSession against a scripted manager,
// checked through the whole sequence of effects the connection flow has on the (recording)
// main window.

#include "support/session_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Calls = std::vector<std::string>;

const Calls kCloseSession = {"stop auto refresh", "restore connect button", "selected kind -1",
                             "clear details",     "close monitor",          "delete tree items"};

using Session = SessionFixture;

TEST_F(Session, BlankNameAsksForAManagerAndChangesNothing) {
    window.managerBox = " \t ";
    flow.OnConnect();
    EXPECT_EQ(window.calls,
              (Calls{"message warning [Missing Service Manager Name] You must specify a Manager "
                     "to establish a Connection",
                     "focus manager box"}));
    EXPECT_FALSE(session.SessionExists());
}

TEST_F(Session, ConnectRunsTheWholeSequence) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").Reply(ListReply({MakeServer("b", 2), MakeServer("a", 1)}));
    peer.Expect("LJOB").Reply(LjobReply({{MakeJob("shot", 0), {{2, kAssignedActive, 0, 0}}}}));
    peer.Start();
    window.history = {"alpha", "zulu"};
    ConnectTo(peer, "  127.0.0.1  ");

    EXPECT_EQ(window.calls, (Calls{"wait", "arrow", "history add 127.0.0.1", "wait", "rebuild tree",
                                   "progress start Loading Manager:", "progress range 3",
                                   "progress pos 1", "progress pos 2", "progress pos 3",
                                   "progress text Loading Jobs:", "progress range 2",
                                   "progress pos 1", "progress pos 2", "progress done Ready",
                                   "arrow", "select root", "open monitor if wanted"}));
    EXPECT_EQ(loadResult, 1);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(session.LastConnectedName(), "127.0.0.1");
    EXPECT_FALSE(flow.ConnectEnabled());
    EXPECT_EQ(window.history, (Calls{"127.0.0.1", "alpha", "zulu"}));
    ASSERT_EQ(model.JobCount(), 1);
    // the listed server and an excluded entry for the other, in name order
    const auto& entries = model.Job(0).entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].serverId, 1u);
    EXPECT_EQ(entries[0].state, kExcludedFromJob);
    EXPECT_EQ(entries[1].serverId, 2u);
    EXPECT_EQ(entries[1].state, kAssignedActive);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, ReadOnlyTitleIsFormattedOnceAndGivenBack) {
    ScriptPeer peer;
    auto emptyQueue = [&] { peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0); };
    Handshake(peer, 1);
    emptyQueue();
    peer.AcceptNext();
    Handshake(peer, 7);
    emptyQueue();
    peer.AcceptNext();
    Handshake(peer, 0);
    emptyQueue();
    peer.Start();

    const std::string box = "127.0.0.1";
    ConnectTo(peer, box);
    EXPECT_EQ(session.ReadOnly(), 1);
    EXPECT_TRUE(window.Called("message warning [Multiple Manager Connection] Operating in "
                              "\"Read Only\" mode."));
    EXPECT_EQ(window.title, "Ovra Queue Manager - Read Only");
    EXPECT_EQ(window.Messages().size(), 1u);

    ConnectTo(peer, box); // the same name again: the whole sequence, from the saved title
    EXPECT_EQ(window.title, "Ovra Queue Manager - Read Only");
    EXPECT_EQ(window.Messages().size(), 2u);

    ConnectTo(peer, box);
    EXPECT_EQ(session.ReadOnly(), 0);
    EXPECT_EQ(window.title, "Ovra Queue Manager");
    EXPECT_EQ(window.history, (Calls{"127.0.0.1"})); // added once
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, RefusedGreetingKeepsTheConnectionOpen) {
    ScriptPeer peer;
    peer.ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    // the previous manager's tree goes with the model, so nothing can act on its names
    EXPECT_EQ(window.calls,
              (Calls{"wait", "arrow", "selected kind -1", "clear details", "delete tree items",
                     "message warning [Connecting to Manager] Connection Refused"}));
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.SessionExists());
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, TransportErrorDuringQmgrClosesWithoutLoading) {
    ScriptPeer peer;
    peer.ReplyInt32(1).Skip(12).Close();
    peer.Start();
    ConnectTo(peer);
    ASSERT_EQ(window.calls.size(), kCloseSession.size() + 3);
    EXPECT_EQ(Calls(window.calls.begin() + 1, window.calls.begin() + 1 + kCloseSession.size()),
              kCloseSession);
    const std::string& box = window.calls[1 + kCloseSession.size()];
    EXPECT_EQ(box.rfind("message error [ Queue Manager Transport Error   ] ", 0), 0u) << box;
    EXPECT_NE(box.find("the manager closed the connection"), std::string::npos);
    // the connection was made: nothing to say about the port
    EXPECT_EQ(box.find("Manager Port"), std::string::npos) << box;
    EXPECT_EQ(window.calls.back(), "arrow");
    EXPECT_FALSE(window.Called("rebuild tree"));
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(flow.ConnectEnabled());
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, AFailedConnectNamesThePortAndWhereTheDefaultIsSet) {
    session.SetSettingsFile("/farm/ovra-queue-manager.ini");
    const uint16_t deadPort = DeadPort();
    const std::string dead = std::to_string(deadPort);
    const std::string setting =
        "is set by \"Manager Port\" in the [Connection] section of /farm/ovra-queue-manager.ini";
    struct Case {
        std::string box;
        uint16_t configured;
        std::vector<std::string> words;
    } cases[] = {
        {"127.0.0.1",
         deadPort,
         {"Cannot connect to the manager \"127.0.0.1\" on port " + dead + ": Connection refused",
          "\n\nThe default port, " + dead + ", " + setting +
              "; a port typed after the name (HOST:PORT) is used instead."}},
        {"127.0.0.1:" + dead,
         1710,
         {"Cannot connect to the manager \"127.0.0.1\" on port " + dead + ": Connection refused",
          "\n\nPort " + dead + " was typed after the name; the default port, 1710, " + setting +
              "."}},
        {"no-such-manager.invalid:1711",
         1710,
         {"Cannot find the manager \"no-such-manager.invalid\" (port 1711): ",
          "Port 1711 was typed after the name"}},
    };
    for (const Case& c : cases) {
        window.calls.clear();
        window.managerBox = c.box;
        session.SetManagerPort(c.configured);
        flow.OnConnect();
        const auto messages = window.Messages();
        ASSERT_EQ(messages.size(), 1u) << c.box;
        EXPECT_EQ(messages[0].rfind("message error [ Queue Manager Transport Error   ] ", 0), 0u);
        for (const std::string& w : c.words) {
            EXPECT_NE(messages[0].find(w), std::string::npos) << messages[0];
        }
        EXPECT_EQ(window.calls.back(), "delete tree items"); // the CloseSession of step 7
        EXPECT_FALSE(session.SessionExists());
        EXPECT_TRUE(flow.ConnectEnabled());
        EXPECT_EQ(session.ManagerPort(), c.configured);
    }
}

TEST_F(Session, APortTypedAfterTheNameIsUsedForThatConnect) {
    // at the configured port nothing listens: only the typed one reaches the manager
    const uint16_t configured = DeadPort();
    struct Case {
        const char* before; // the port
        const char* after;
        const char* kept; // the port
    } cases[] = {{"127.0.0.1:", "", "127.0.0.1:"}, {" [127.0.0.1]:", "  ", "[127.0.0.1]:"}};
    for (const Case& c : cases) {
        ScriptPeer peer;
        EmptyQueue(peer);
        peer.Start();
        const std::string port = std::to_string(peer.Port());
        const std::string typed = c.before + port + c.after;
        const std::string name = c.kept + port;
        window.calls.clear();
        window.history.clear();
        window.managerBox = typed;
        session.SetManagerPort(configured);
        flow.OnConnect();
        ASSERT_TRUE(session.SessionExists()) << typed;
        EXPECT_TRUE(window.Messages().empty()) << window.Messages()[0];
        EXPECT_EQ(loadResult, 1);
        EXPECT_EQ(session.Connection().port, peer.Port());
        EXPECT_STREQ(session.Connection().host, "127.0.0.1");
        // the name as typed, trimmed, is the one the history and the last connection keep
        EXPECT_TRUE(window.Called("history add " + name));
        EXPECT_EQ(session.LastConnectedName(), name);
        EXPECT_EQ(session.ManagerPort(), configured);
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty()); // the same bytes on the wire as ever
    }
}

TEST_F(Session, ANameThatCannotBeAManagersLeavesTheSessionAlone) {
    ScriptPeer peer;
    EmptyQueue(peer);
    Connect(peer);
    for (const std::string name :
         {"render01:", "127.0.0.1:0", "127.0.0.1:65536", "[::1", ":1710"}) {
        window.calls.clear();
        window.managerBox = "  " + name + " ";
        flow.OnConnect();
        EXPECT_EQ(window.calls,
                  (Calls{"message warning [Connecting to Manager] Cannot connect to \"" + name +
                             "\": a manager is named HOST or HOST:PORT, with a port from 1 to "
                             "65535 ([ADDRESS]:PORT for an IPv6 address).",
                         "focus manager box"}));
        EXPECT_TRUE(session.Connected());
        EXPECT_EQ(session.LastConnectedName(), "127.0.0.1");
    }
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, GreetingNeverSentTimesOut) {
    ScriptPeer peer;
    peer.Stall();
    peer.Start();
    ConnectTo(peer);
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_NE(window.Messages()[0].find("timed out after 5 s"), std::string::npos);
    // a port where something else listens, say: the connect failed, so the port is named
    EXPECT_NE(window.Messages()[0].find("\n\nThe default port, " + std::to_string(peer.Port())),
              std::string::npos)
        << window.Messages()[0];
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, WarningLeavesTheSessionAndTreeAlone) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    window.calls.clear();
    session.OnTransportError(1, "disk almost full");
    session.OnTransportError(5, "ignored");
    EXPECT_EQ(window.calls,
              (Calls{"message warning [ Queue Manager Transport Warning   ] disk almost full"}));
    EXPECT_TRUE(session.Connected());
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, HistoryComparesCaseSensitively) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    peer.Start();
    window.history = {"LOCALHOST"};
    ConnectTo(peer, "localhost");
    EXPECT_EQ(window.history, (Calls{"LOCALHOST", "localhost"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace

namespace {

using Reconnect = SessionFixture;

// Looks at the idle connection until the manager's end has closed (at most two seconds).
void WaitUntilLost(ManagerSession& session) {
    for (int i = 0; i < 200 && session.CheckConnection(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A queue of one server and no job, the scripted manager's reply to a load.
void EmptyFarm(ScriptPeer& peer) {
    ScriptHandshake(peer);
    peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7)})).Expect("LJOB").ReplyInt32(0);
}

// The manager goes away between requests: the window keeps what it shows, greyed, and says so
// instead of a box; the same manager is tried again after 2 s, then 5 s; once it answers, the
// queue is loaded as Refresh loads it.
TEST_F(Reconnect, ALostConnectionIsTriedAgainAtTheStatedDelays) {
    ScriptPeer peer;
    EmptyFarm(peer);
    peer.AcceptNext().Close(); // the first attempt: no greeting
    peer.AcceptNext();
    EmptyFarm(peer);
    peer.Start();
    flow.SetReconnect(true);
    ConnectTo(peer);
    ASSERT_TRUE(session.SessionExists());
    ASSERT_EQ(model.ServerCount(), 1);
    window.calls.clear();

    // the manager's end of the first connection closes as the next accept begins
    WaitUntilLost(session);
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(flow.Reconnecting());
    EXPECT_EQ(window.calls, (Calls{"stop auto refresh", "close monitor",
                                   "stale: Disconnected from 127.0.0.1: reconnecting in 2 s",
                                   "reconnect in 2000 ms"}));
    EXPECT_TRUE(window.Messages().empty()) << "no box for a loss that is tried again";
    EXPECT_EQ(model.ServerCount(), 1) << "the views' queue stays until it is loaded again";

    window.calls.clear();
    flow.OnReconnectTimer(); // no greeting: the next attempt in 5 s, still no box
    EXPECT_TRUE(flow.Reconnecting());
    EXPECT_EQ(window.reconnectMs, 5000);
    EXPECT_TRUE(window.Messages().empty());

    window.calls.clear();
    flow.OnReconnectTimer(); // back
    EXPECT_FALSE(flow.Reconnecting());
    EXPECT_TRUE(session.SessionExists());
    EXPECT_TRUE(window.Called("not stale"));
    EXPECT_TRUE(window.Called("reload keeping view"));
    EXPECT_FALSE(window.Called("delete tree items"));
    EXPECT_EQ(model.ServerCount(), 1);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Reconnect, TheDelaysGrowToAMinute) {
    const int expected[] = {2000, 5000, 10000, 30000, 60000, 60000, 60000};
    for (int attempt = 0; attempt < 7; ++attempt) {
        EXPECT_EQ(ConnectionFlow::ReconnectDelayMs(attempt), expected[attempt]) << attempt;
    }
}

// Escape (or another connect) stops the attempts: the views empty as for a loss, nothing more
// is sent. With the preference off, a loss is the box and the emptied views, as always; and a
// manager that refuses the greeting on an attempt is told as at any connect.
TEST_F(Reconnect, StoppedOffOrRefused) {
    const Calls closed = {"stop auto refresh", "restore connect button", "selected kind -1",
                          "clear details",     "close monitor",          "delete tree items"};
    {
        ScriptPeer peer;
        EmptyFarm(peer);
        peer.Close();
        peer.Start();
        flow.SetReconnect(true);
        ConnectTo(peer);
        WaitUntilLost(session);
        ASSERT_TRUE(flow.Reconnecting());
        window.calls.clear();
        flow.StopReconnecting();
        EXPECT_FALSE(flow.Reconnecting());
        EXPECT_EQ(window.reconnectMs, -1);
        EXPECT_EQ(Calls(window.calls.begin() + 1, window.calls.end()), closed);
        EXPECT_EQ(model.ServerCount(), 0);
        EXPECT_TRUE(peer.Finish().empty());
    }
    {
        ScriptPeer peer;
        EmptyFarm(peer);
        peer.Close();
        peer.Start();
        flow.SetReconnect(false);
        ConnectTo(peer);
        WaitUntilLost(session);
        EXPECT_FALSE(flow.Reconnecting());
        ASSERT_EQ(window.Messages().size(), 1u);
        EXPECT_EQ(window.Messages()[0].rfind("message error [ Queue Manager Transport Error   ] "
                                             "Lost the connection to the manager",
                                             0),
                  0u)
            << window.Messages()[0];
        EXPECT_TRUE(window.Called("delete tree items"));
        EXPECT_TRUE(peer.Finish().empty());
    }
    {
        ScriptPeer peer;
        EmptyFarm(peer);
        peer.AcceptNext().ReplyInt32(0); // the attempt is refused
        peer.Start();
        flow.SetReconnect(true);
        window.calls.clear();
        ConnectTo(peer);
        WaitUntilLost(session);
        ASSERT_TRUE(flow.Reconnecting());
        flow.OnReconnectTimer();
        EXPECT_FALSE(flow.Reconnecting());
        EXPECT_EQ(window.reconnectMs, -1);
        EXPECT_TRUE(window.Called("message warning [Connecting to Manager] Connection Refused"));
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty());
    }
}

} // namespace
