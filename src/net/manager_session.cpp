/*
 * Keeps one manager connection from the handshake to the tear-down and carries the bytes of its
 * requests. Connect creates the transport when there is none, waits for the greeting, then asks
 * QMGR. Errors come back through OnTransportError into Fail, which may run Close inside a Send or
 * Receive still under way; transport_ is null from then on, and later transfers fail at once.
 * Listeners hear of each step through TellListeners.
 */
#include "manager_session.h"

#include "manager_address.h"
#include "proto/requests.h"

#include <algorithm>

ManagerSession::ManagerSession(QueueModel& model) : model_(model) {
    ResetConnectionInfo(connection_);
    LogCache::RemoveAbandoned(".");
}

ManagerSession::~ManagerSession() {
    // Whoever listens is going away too; only the connection is released here.
    if (transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        zedozDestroy(transport_);
        transport_ = nullptr;
    }
}

void ManagerSession::AddListener(SessionListener& listener) {
    listeners_.push_back(&listener);
}

void ManagerSession::RemoveListener(SessionListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

template <typename Tell>
void ManagerSession::TellListeners(Tell&& tell) {
    // The copy keeps the loop valid when a listener changes the list. The search in the live list
    // skips one removed earlier in the same round, whose pointer may no longer be good; one added
    // meanwhile waits for the next round.
    const std::vector<SessionListener*> listeners = listeners_;
    for (SessionListener* l : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) {
            tell(*l);
        }
    }
}

ManagerSession::ConnectResult ManagerSession::Connect(std::string_view name) {
    // Parsed before anything else is touched, so a name that cannot be used leaves an open session
    // as it was.
    const std::optional<ManagerAddress> address = ParseManagerAddress(name);
    if (!address) {
        return ConnectResult::Failed;
    }
    readOnly_ = 0;

    // Only the connection is dropped here, not through Close: the transport object stays and
    // serves the new connection.
    if (Connected() && transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        model_.ClearQueue();
    }

    if (transport_ == nullptr) {
        transport_ = zedozCreate(1);
        if (transport_ == nullptr) {
            return ConnectResult::Failed;
        }
        transport_->SetOption(1);
        transport_->RegisterErrorHandler(
            [this](int code, const char* text) { OnTransportError(code, text); });
        if (transport_->Initialize(0) == 0) {
            return ConnectResult::Failed;
        }
    }

    // From here on, each way out has to send SessionBusy(false) before it returns.
    TellListeners([](SessionListener& l) { l.SessionBusy(true); });
    ResetConnectionInfo(connection_);
    // The name goes to the history as typed, port and all; the host alone to the transport.
    SetFieldText(connection_.host, address->host);
    // "farm:5000" goes to 5000, plain "farm" to managerPort_.
    connection_.port = address->port.value_or(managerPort_);
    portTyped_ = address->port.has_value();

    // Covers the connect and the greeting only, so Fail adds the port hint to errors of these two
    // steps and not to those of the QMGR exchange.
    connecting_ = true;
    const bool opened = transport_->Connect(&connection_) == 0;
    int32_t greeting = 0;
    const bool greeted = opened && Receive(&greeting, sizeof greeting, kExchangeTimeout);
    connecting_ = false;
    if (!greeted) {
        TellListeners([](SessionListener& l) { l.SessionBusy(false); });
        // An error report may have closed the session already, inside the call that failed; Close
        // then finds no transport and skips the tear-down.
        Close(SessionEnd::ConnectFailed, {});
        model_.ClearQueue();
        return ConnectResult::Failed;
    }
    if (greeting == 0) {
        TellListeners([](SessionListener& l) { l.SessionBusy(false); });
        TellListeners([](SessionListener& l) { l.SessionRefused(); });
        return ConnectResult::Refused;
    }

    // The answer is not checked: a failed exchange leaves the session read-write.
    const auto qmgr = BuildQMGR();
    int32_t answer = 0;
    if (Send(qmgr.data(), static_cast<int>(qmgr.size()), kExchangeTimeout) &&
        Receive(&answer, sizeof answer, kExchangeTimeout)) {
        readOnly_ = answer;
    }
    TellListeners([](SessionListener& l) { l.SessionBusy(false); });
    // An error during the QMGR exchange closes the session from inside Send or Receive, so a good
    // greeting alone does not mean there is still a session.
    if (!SessionExists()) {
        return ConnectResult::Failed;
    }
    // Reached by opened sessions only: a failed or refused attempt keeps the earlier name.
    lastConnectedName_ = std::string(name);
    TellListeners([this](SessionListener& l) { l.SessionOpened(readOnly_); });
    return ConnectResult::Opened;
}

bool ManagerSession::CheckConnection() {
    if (transport_ == nullptr || !Connected()) {
        return false;
    }
    // No result is read here: a lost connection shows in transport_, which the error handler has
    // set to null by the time the call returns.
    transport_->CheckIdle(&connection_);
    return SessionExists();
}

void ManagerSession::CloseSession() {
    Close(SessionEnd::ByProgram, {});
}

// Leaves the model alone; Connect and Fail decide about emptying it.
void ManagerSession::Close(SessionEnd end, std::string_view text) {
    if (transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        // Deferred by the transport when this runs inside one of its own calls.
        zedozDestroy(transport_);
        // Cleared before the listeners are told, so SessionExists() is already false when
        // SessionClosed reaches them.
        transport_ = nullptr;
    }
    TellListeners([&](SessionListener& l) { l.SessionClosed(end, text); });
}

std::string ManagerSession::PortHint() const {
    const std::string setting = std::to_string(managerPort_) +
                                ", is set by \"Manager Port\" in the [Connection] section of " +
                                settingsFile_;
    if (portTyped_) {
        return "Port " + std::to_string(connection_.port) +
               " was typed after the name; the default port, " + setting + ".";
    }
    return "The default port, " + setting +
           "; a port typed after the name (HOST:PORT) is used instead.";
}

void ManagerSession::OnTransportError(int code, const char* text) {
    // Fail gets its own copy of the text, which stays valid when Close destroys the transport that
    // passed it in.
    Fail(code, text != nullptr ? text : "", SessionEnd::TransportError);
}

void ManagerSession::Fail(int code, std::string message, SessionEnd end) {
    if (code == 0) {
        if (connecting_) {
            message += "\n\n" + PortHint();
        }
        // Worked out before Close, which sets transport_ to null and would make the same test
        // false afterwards.
        const bool lost = Connected() && transport_ != nullptr;
        if (lost) {
            Close(end, message);
        }
        // The model survives only when an open connection was lost and keepQueueOnLoss_ is set.
        // SessionClosed has been told before this point, SessionError follows it.
        if (!lost || !keepQueueOnLoss_) {
            model_.ClearQueue();
        }
        TellListeners([&](SessionListener& l) { l.SessionError(message); });
    } else if (code == 1) {
        TellListeners([&](SessionListener& l) { l.SessionWarning(message); });
    }
}

void ManagerSession::ProtocolError(const std::string& text) {
    Fail(0, text, SessionEnd::ProtocolError);
}

bool ManagerSession::Send(const void* data, int length, float timeout) {
    if (transport_ == nullptr) {
        return false;
    }
    // The transport answers 0 for success, turned into true here and in the two receive methods.
    return transport_->Send(&connection_, data, length, timeout) == 0;
}

bool ManagerSession::Receive(void* data, int length, float timeout) {
    if (transport_ == nullptr) {
        return false;
    }
    return transport_->Receive(&connection_, data, length, timeout) == 0;
}

bool ManagerSession::ReceiveInPlace(size_t length, float timeout, const void*& data) {
    if (transport_ == nullptr) {
        return false;
    }
    return transport_->ReceiveInPlace(&connection_, length, timeout, &data) == 0;
}

bool ManagerSession::ReceiveCount(int32_t& count, int32_t limit, const char* what) {
    if (!Receive(&count, sizeof count, kExchangeTimeout)) {
        return false;
    }
    // The limit itself is allowed: with 1000000, a count of 1000000 passes, while 1000001 and -1
    // close the session. Zero passes too, so callers handle an empty reply themselves.
    if (count < 0 || count > limit) {
        ProtocolError("The manager sent an impossible " + std::string(what) + " (" +
                      std::to_string(count) + "); the connection was closed.");
        return false;
    }
    return true;
}
