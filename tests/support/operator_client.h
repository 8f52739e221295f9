#pragma once
// An operator's client without windows: a session on a recording window, connected to
// 127.0.0.1 at a port, its queue loaded by the session's own LoadQueue.

#include "net/manager_session.h"
#include "support/recording_window.h"

struct OperatorClient {
    QueueModel model;
    RecordingWindow window;
    ManagerSession session{model};
    ConnectionFlow flow{session, window};
    int& loadResult = window.loadResult;

    explicit OperatorClient(uint16_t port) {
        model.AddListener(window);
        window.managerBox = "127.0.0.1";
        session.SetManagerPort(port);
        flow.OnConnect();
    }
    ~OperatorClient() {
        if (session.SessionExists()) {
            session.CloseSession();
        }
    }
    OperatorClient(const OperatorClient&) = delete;
    OperatorClient& operator=(const OperatorClient&) = delete;
};
