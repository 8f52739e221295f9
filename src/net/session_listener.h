#pragma once
// What the manager session tells about itself, in its own words. Whatever shows it (a window,
// a command line, a notification) listens; the session never learns who does.

#include <cstdint>
#include <string_view>

// Why a session ended.
enum class SessionEnd {
    ByProgram,      // CloseSession was called: another connect, the end of the run
    ConnectFailed,  // the manager could not be reached, or its greeting never came
    TransportError, // an exchange of the open session failed
    ProtocolError,  // a reply that cannot be honest left the stream out of step
};

class SessionListener {
  public:
    virtual ~SessionListener() = default;

    // The handshake blocks on the manager (true) and is done waiting (false).
    virtual void SessionBusy(bool /*busy*/) {}
    // The greeting said no. The connection stays open, with no queue behind it.
    virtual void SessionRefused() {}
    // The handshake is done; `readOnly` is the manager's answer to QMGR, 0 for read-write.
    virtual void SessionOpened(int32_t /*readOnly*/) {}
    // The session is gone: no transport, nothing more to send. `text` is the error's for a
    // transport or protocol error, empty otherwise.
    virtual void SessionClosed(SessionEnd /*end*/, std::string_view /*text*/) {}
    // An error the operator must be told of: after SessionClosed when it closed the session,
    // alone when there was no session to close yet (a manager that cannot be found).
    virtual void SessionError(std::string_view /*text*/) {}
    // A warning of the transport; the session goes on.
    virtual void SessionWarning(std::string_view /*text*/) {}
};
