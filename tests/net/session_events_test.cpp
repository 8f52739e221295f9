// What the session tells its listeners, in order, for each way a session opens, is refused or
// ends; no window is involved.

#include "net/manager_session.h"
#include "support/farm_bytes.h"
#include "support/null_progress.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Turns each callback into one short string, so that a whole session can be compared with a single
// list. The read-only value is kept in its string; the words of errors and warnings are not.
struct RecordingListener : SessionListener {
    Events events;
    std::function<void()> onOpened;

    void SessionBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
    void SessionRefused() override { events.push_back("refused"); }
    void SessionOpened(int32_t readOnly) override {
        events.push_back("opened " + std::to_string(readOnly));
        // The event is recorded before the hook runs, so a listener that takes itself off in here
        // still has its own "opened" in the list.
        if (onOpened) {
            onOpened();
        }
    }
    void SessionClosed(SessionEnd end, std::string_view text) override {
        const char* why = end == SessionEnd::ByProgram        ? "by program"
                          : end == SessionEnd::ConnectFailed  ? "connect failed"
                          : end == SessionEnd::TransportError ? "transport error"
                                                              : "protocol error";
        // Only the presence of a text is recorded, so the expected lists do not depend on its
        // wording.
        events.push_back(std::string("closed ") + why + (text.empty() ? "" : " (text)"));
    }
    void SessionError(std::string_view) override { events.push_back("error"); }
    void SessionWarning(std::string_view) override { events.push_back("warning"); }
};

class SessionEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scale is set through a free function and is not tied to this fixture, so TearDown
        // has to put it back to 1.0 for the tests that follow.
        zedoz::SetTimeoutScaleForTesting(0.05);
        session.AddListener(listener);
    }
    void TearDown() override { zedoz::SetTimeoutScaleForTesting(1.0); }
    ManagerSession::ConnectResult ConnectTo(uint16_t port) {
        session.SetManagerPort(port);
        return session.Connect("127.0.0.1");
    }

    // Declared before the session, which is constructed with it. Members are destroyed in reverse
    // order, so the model also outlives the session.
    QueueModel model;
    ManagerSession session{model};
    RecordingListener listener;
};

// The rows share the fixture's one session, so each row after the first also checks that the way
// the previous one ended leaves the session able to connect again.
TEST_F(SessionEvents, EachWayASessionGoesIsToldInOrder) {
    using R = ManagerSession::ConnectResult;
    struct Case {
        const char* what;
        std::function<void(ScriptPeer&)> script; // null: nothing listens at the port
        std::function<void(ManagerSession&)> then;
        R result;
        Events events;
    } cases[] = {
        {"nobody at the port",
         nullptr,
         nullptr,
         R::Failed,
         {"busy", "error", "idle", "closed connect failed"}},
        {"refused",
         [](ScriptPeer& p) { p.ReplyInt32(0); },
         nullptr,
         R::Refused,
         {"busy", "idle", "refused"}},
        {"lost during QMGR",
         [](ScriptPeer& p) { p.ReplyInt32(1).Skip(12).Close(); },
         nullptr,
         R::Failed,
         {"busy", "closed transport error (text)", "error", "idle"}},
        {"opened read-only, then closed by the program",
         [](ScriptPeer& p) { ScriptHandshake(p, 3); },
         [](ManagerSession& s) { s.CloseSession(); },
         R::Opened,
         {"busy", "idle", "opened 3", "closed by program"}},
        {"a count that cannot be honest",
         [](ScriptPeer& p) {
             ScriptHandshake(p);
             p.Expect("LIST").ReplyInt32(-4);
         },
         [](ManagerSession& s) {
             NullProgress progress;
             s.LoadQueue(progress);
         },
         R::Opened,
         {"busy", "idle", "opened 0", "closed protocol error (text)", "error"}},
        {"a warning leaves the session alone",
         [](ScriptPeer& p) { ScriptHandshake(p); },
         [](ManagerSession& s) {
             // Code 1 is told as a warning and code 5 is not told at all: the expected list has a
             // single "warning" between "opened 0" and the close.
             s.OnTransportError(1, "disk almost full");
             s.OnTransportError(5, "not a code the transport uses");
             s.CloseSession();
         },
         R::Opened,
         {"busy", "idle", "opened 0", "warning", "closed by program"}},
    };
    for (const Case& c : cases) {
        // Drops what the previous row left, including any event from its clean-up.
        listener.events.clear();
        ScriptPeer peer;
        // A row without a script keeps this port; a row with one replaces it by the port of its
        // peer.
        uint16_t port = DeadPort();
        if (c.script) {
            c.script(peer);
            peer.Start();
            port = peer.Port();
        }
        EXPECT_EQ(ConnectTo(port), c.result) << c.what;
        if (c.then) {
            c.then(session);
        }
        // Compared before the clean-up below, whose CloseSession is no part of the row.
        EXPECT_EQ(listener.events, c.events) << c.what;
        // After a refusal the session still exists, so it is closed here before the peer is
        // finished and the next row connects.
        if (session.SessionExists()) {
            session.CloseSession();
        }
        if (c.script) {
            EXPECT_TRUE(peer.Finish().empty()) << c.what;
        }
    }
}

TEST_F(SessionEvents, ANameThatCannotBeAManagersTellsNobody) {
    // The name is turned down before "busy" is told, unlike a dead port, which goes through busy,
    // error, idle and closed.
    EXPECT_EQ(session.Connect("host:0"), ManagerSession::ConnectResult::Failed);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(session.SessionExists());
}

// A listener may take another, or itself, off the list while it is told: the one taken off
// hears nothing more, the others go on.
TEST_F(SessionEvents, AListenerTakenOffWhileToldHearsNoMore) {
    RecordingListener second;
    RecordingListener third;
    session.AddListener(second);
    session.AddListener(third);
    // The fixture's listener was added first, so it is told of the opening first and takes the
    // second off before that one's turn. The second therefore ends at "idle", while the first
    // keeps the "opened 0" it has just recorded but misses the close. The third still hears both,
    // although two entries ahead of it left the list during the round.
    listener.onOpened = [&] {
        session.RemoveListener(second);
        session.RemoveListener(listener);
    };
    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Start();
    ConnectTo(peer.Port());
    session.CloseSession();
    EXPECT_EQ(listener.events, (Events{"busy", "idle", "opened 0"}));
    EXPECT_EQ(second.events, (Events{"busy", "idle"}));
    EXPECT_EQ(third.events, (Events{"busy", "idle", "opened 0", "closed by program"}));
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
