#pragma once
// A session wired to a recording window, with the tree rebuild running the real LoadQueue.

#include "net/manager_session.h"
#include "net/requests.h"
#include "support/farm_bytes.h"
#include "support/recording_window.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

class SessionFixture : public ::testing::Test {
  protected:
    SessionFixture() : session(model, window) {
        window.onRebuild = [this] { loadResult = session.LoadQueue(window); };
    }
    void SetUp() override { zedoz::SetTimeoutScaleForTesting(0.05); }
    void TearDown() override { zedoz::SetTimeoutScaleForTesting(1.0); }

    static void Handshake(ScriptPeer& peer, int32_t readOnly = 0) {
        ScriptHandshake(peer, readOnly);
    }
    void ConnectTo(const ScriptPeer& peer, const std::string& name = "127.0.0.1") {
        window.managerBox = name;
        session.SetManagerPort(peer.Port());
        session.OnConnect();
    }

    QueueModel model;
    RecordingWindow window;
    ManagerSession session;
    int loadResult = -1;
};
