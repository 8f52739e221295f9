#pragma once
// A session and its connection flow wired to a recording window, with the tree rebuild running
// the real LoadQueue.

#include "net/manager_session.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/recording_window.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

class SessionFixture : public ::testing::Test {
  protected:
    SessionFixture() : session(model), flow(session, window) {
        model.AddListener(window);
        window.onReload = [this] { session.LoadQueue(window); };
    }
    void SetUp() override { zedoz::SetTimeoutScaleForTesting(0.05); }
    void TearDown() override { zedoz::SetTimeoutScaleForTesting(1.0); }

    static void Handshake(ScriptPeer& peer, int32_t readOnly = 0) {
        ScriptHandshake(peer, readOnly);
    }
    // Handshake, then an empty queue: the script's later steps answer what a test asks.
    static void EmptyQueue(ScriptPeer& peer) {
        Handshake(peer);
        peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    }
    // Starts the peer's script and connects to it; the session must stand afterwards.
    void Connect(ScriptPeer& peer) {
        peer.Start();
        ConnectTo(peer);
        ASSERT_TRUE(session.SessionExists());
    }
    void ConnectTo(const ScriptPeer& peer, const std::string& name = "127.0.0.1") {
        window.managerBox = name;
        session.SetManagerPort(peer.Port());
        flow.OnConnect();
    }

    QueueModel model;
    RecordingWindow window;
    ManagerSession session;
    ConnectionFlow flow;
    int& loadResult = window.loadResult;
};
