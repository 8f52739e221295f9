// OnConnect, OnTransportError and CloseSession against a scripted manager, checked through the
// whole sequence of effects on the (recording) main window.

#include "support/session_fixture.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

// What the window is told when a session closes, in this order. The tests below compare it as one
// block or look for its last entry, so a step added to the closing sequence has to be added here
// too.
const Calls kCloseSession = {"stop auto refresh", "restore connect button", "selected kind -1",
                             "clear details",     "close monitor",          "delete tree items"};

using Session = SessionFixture;

TEST_F(Session, BlankNameAsksForAManagerAndChangesNothing) {
    // Spaces and tabs alone count as no name. The box keeps its text and only gets the focus, and
    // no "wait" is recorded because nothing is tried.
    window.managerBox = " \t ";
    session.OnConnect();
    EXPECT_EQ(window.calls,
              (Calls{"message warning [Missing Service Manager Name] You must specify a Manager "
                     "to establish a Connection",
                     "focus manager box"}));
    EXPECT_FALSE(session.SessionExists());
}

TEST_F(Session, ConnectRunsTheWholeSequence) {
    ScriptPeer peer;
    Handshake(peer);
    // The servers arrive as b (id 2), then a (id 1), and the job reply mentions server 2 only. The
    // checks at the end expect a before b, which shows that the order comes from the names and not
    // from the reply.
    peer.Expect("LIST").Reply(ListReply({MakeServer("b", 2), MakeServer("a", 1)}));
    peer.Expect("LJOB").Reply(LjobReply({{MakeJob("shot", 0), {{2, kAssignedActive, 0, 0}}}}));
    peer.Start();
    window.history = {"alpha", "zulu"};
    // The blanks around the name are trimmed before it is used: the history and LastConnectedName
    // both hold the bare address.
    ConnectTo(peer, "  127.0.0.1  ");

    // There are two wait and arrow pairs, one for connecting and one for loading, with the history
    // updated between them. The tree is rebuilt before the first progress step, and the monitor is
    // considered last, once the root is selected.
    EXPECT_EQ(window.calls, (Calls{"wait", "arrow", "history add 127.0.0.1", "wait", "rebuild tree",
                                   "progress start Loading Manager:", "progress range 3",
                                   "progress pos 1", "progress pos 2", "progress pos 3",
                                   "progress text Loading Jobs:", "progress range 2",
                                   "progress pos 1", "progress pos 2", "progress done Ready",
                                   "arrow", "select root", "open monitor if wanted"}));
    EXPECT_EQ(loadResult, 1);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(session.LastConnectedName(), "127.0.0.1");
    EXPECT_FALSE(session.ConnectEnabled());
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
    // Zero servers and zero jobs are a complete answer to a load, so each of the three connections
    // gets through the whole sequence with the shortest script.
    auto emptyQueue = [&] { peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0); };
    Handshake(peer, 1);
    emptyQueue();
    // Each further connect arrives as a new connection, so the script has to accept again. The
    // test does not call CloseSession between them.
    peer.AcceptNext();
    Handshake(peer, 7);
    emptyQueue();
    peer.AcceptNext();
    Handshake(peer, 0);
    emptyQueue();
    peer.Start();

    const std::string box = "127.0.0.1";
    ConnectTo(peer, box);
    // ReadOnly gives back the number from the handshake, not just a flag. The 7 of the second
    // connection gives the same title as this 1, so it is being non-zero that counts.
    EXPECT_EQ(session.ReadOnly(), 1);
    EXPECT_TRUE(window.Called("message warning [Multiple Manager Connection] Operating in "
                              "\"Read Only\" mode."));
    EXPECT_EQ(window.title, "Ovra Queue Manager - Read Only");
    EXPECT_EQ(window.Messages().size(), 1u);

    ConnectTo(peer, box); // the same name again: the whole sequence, from the saved title
    // Had the suffix been added to the title now showing, it would read "- Read Only - Read Only".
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
    // A greeting of 0 is the refusal; the script that gets as far as QMGR answers 1 instead.
    peer.ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    // the previous manager's tree goes with the model, so nothing can act on its names
    EXPECT_EQ(window.calls,
              (Calls{"wait", "arrow", "selected kind -1", "clear details", "delete tree items",
                     "message warning [Connecting to Manager] Connection Refused"}));
    // A refusal is not a close: the session counts as connected until the CloseSession below,
    // which therefore comes before the peer is finished.
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.SessionExists());
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, TransportErrorDuringQmgrClosesWithoutLoading) {
    ScriptPeer peer;
    // The greeting is accepted and twelve bytes are skipped, then the peer closes without the
    // reply the session is waiting for.
    peer.ReplyInt32(1).Skip(12).Close();
    peer.Start();
    ConnectTo(peer);
    // The three extra calls are "wait" in front, then the message box and "arrow" behind. With six
    // closing calls that makes nine: the close is at 1 to 6, the box at 7 and the arrow at 8.
    ASSERT_EQ(window.calls.size(), kCloseSession.size() + 3);
    EXPECT_EQ(Calls(window.calls.begin() + 1, window.calls.begin() + 1 + kCloseSession.size()),
              kCloseSession);
    const std::string& box = window.calls[1 + kCloseSession.size()];
    // A find from the end limited to position 0 matches only at the start, so this checks the
    // box's kind and title and leaves the rest of the text to the next line.
    EXPECT_EQ(box.rfind("message error [ Queue Manager Transport Error   ] ", 0), 0u) << box;
    EXPECT_NE(box.find("the manager closed the connection"), std::string::npos);
    EXPECT_EQ(window.calls.back(), "arrow");
    EXPECT_FALSE(window.Called("rebuild tree"));
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(session.ConnectEnabled());
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, DeadPortShowsTheTransportErrorAndClosesTheSession) {
    window.managerBox = "127.0.0.1";
    session.SetManagerPort(DeadPort());
    session.OnConnect();
    // Here the box comes before the closing calls; when the connection is lost during QMGR it
    // comes after them.
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_NE(window.Messages()[0].find("Connection refused"), std::string::npos);
    EXPECT_EQ(window.calls.back(), "delete tree items"); // the CloseSession of step 7
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(session.ConnectEnabled());
}

TEST_F(Session, GreetingNeverSentTimesOut) {
    ScriptPeer peer;
    peer.Stall();
    peer.Start();
    ConnectTo(peer);
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_NE(window.Messages()[0].find("timed out after 5 s"), std::string::npos);
    EXPECT_FALSE(session.SessionExists());
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Session, WarningLeavesTheSessionAndTreeAlone) {
    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    peer.Start();
    ConnectTo(peer);
    // Forgets the calls made while connecting, so that the comparison below sees the two errors
    // only. Code 1 gives a warning box, code 5 leaves no trace.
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
    // Names that differ only in case are two entries, whereas an identical name is added once, as
    // the read-only test checks.
    EXPECT_EQ(window.history, (Calls{"LOCALHOST", "localhost"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
