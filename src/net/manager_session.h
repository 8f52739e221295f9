#pragma once
// The client side of one connection to a network manager: the handshake, the handling of the
// transport's reports, the tear-down, and the exchanges built on top of them.
//
// Everything runs on the user-interface thread and blocks. A transport error closes the
// session from inside the failing call, so after every request a caller checks
// SessionExists() before it touches the session, the model or the windows again.

#include "platform/zedoz/zedoz.h"
#include "queue_model.h"
#include "session_window.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint16_t kDefaultManagerPort = 1710;

class ManagerSession {
  public:
    ManagerSession(QueueModel& model, SessionWindow& window);
    ~ManagerSession();
    ManagerSession(const ManagerSession&) = delete;
    ManagerSession& operator=(const ManagerSession&) = delete;

    // The Connect command: opens a session to the manager named in the manager box.
    void OnConnect();
    // Registered with the transport: code 0 = error, 1 = warning, anything else is ignored.
    void OnTransportError(int code, const char* text);
    void CloseSession();

    // Fills the model from the manager (LIST, then LJOB). 1 = both lists arrived completely;
    // on 0 the model is empty.
    int LoadQueue(LoadProgress& progress);

    bool Connected() const { return connection_.handle != -1; }
    bool SessionExists() const { return transport_ != nullptr; }

    int32_t ReadOnly() const { return readOnly_; }
    const std::string& LastConnectedName() const { return lastConnectedName_; }
    uint16_t ManagerPort() const { return managerPort_; }
    void SetManagerPort(uint16_t port) { managerPort_ = port; }
    bool ConnectEnabled() const { return connectEnabled_; }
    void SetConnectEnabled(bool enabled) { connectEnabled_ = enabled; }
    bool TitleSaved() const { return titleSaved_; }

    // One request and its reply go through these. false = failed; the transport has reported
    // it and the session may be gone.
    bool Send(const void* data, int length, float timeout = 5.0f);
    bool Receive(void* data, int length, float timeout = 5.0f);

    QueueModel& Model() { return model_; }
    const ConnectionInfo& Connection() const { return connection_; }

  private:
    // A reply that cannot be honest (a negative count, say) leaves the stream out of step with
    // the records; the connection is dropped and the operator told, as for a transport error.
    void ProtocolError(const std::string& text);
    bool ReceiveCount(int32_t& count, int32_t limit, const char* what);

    QueueModel& model_;
    SessionWindow& window_;

    TCPcomm* transport_ = nullptr;
    ConnectionInfo connection_{};
    int32_t readOnly_ = 0;
    std::string lastConnectedName_;
    std::string savedTitle_;
    bool titleSaved_ = false;
    uint16_t managerPort_ = kDefaultManagerPort;
    bool connectEnabled_ = false;
};
