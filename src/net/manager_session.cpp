#include "manager_session.h"

#include "manager_address.h"
#include "proto/requests.h"

#include <algorithm>

namespace {
std::string Trim(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && space(text[begin])) {
        ++begin;
    }
    while (end > begin && space(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}
} // namespace

ManagerSession::ManagerSession(QueueModel& model, SessionWindow& window)
    : model_(model), window_(window) {
    ResetConnectionInfo(connection_);
    LogCache::RemoveAbandoned(".");
}

ManagerSession::~ManagerSession() {
    // The windows are going away too; only the connection is released here.
    if (transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        zedozDestroy(transport_);
        transport_ = nullptr;
    }
}

void ManagerSession::OnConnect() {
    const std::string name = Trim(window_.ManagerBoxText());
    if (name.empty()) {
        window_.ShowMessage("You must specify a Manager to establish a Connection",
                            "Missing Service Manager Name", MessageIcon::Warning);
        window_.FocusManagerBox();
        return;
    }
    // A name that cannot be a manager's leaves the current session alone, as an empty one.
    const std::optional<ManagerAddress> address = ParseManagerAddress(name);
    if (!address) {
        window_.ShowMessage("Cannot connect to \"" + name +
                                "\": a manager is named HOST or HOST:PORT, with a port from 1 "
                                "to 65535 ([ADDRESS]:PORT for an IPv6 address).",
                            "Connecting to Manager", MessageIcon::Warning);
        window_.FocusManagerBox();
        return;
    }
    readOnly_ = 0;

    if (Connected() && transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        model_.ClearQueue();
    }

    if (transport_ == nullptr) {
        transport_ = zedozCreate(1);
        if (transport_ == nullptr) {
            return;
        }
        transport_->SetOption(1);
        transport_->RegisterErrorHandler(
            [this](int code, const char* text) { OnTransportError(code, text); });
        if (transport_->Initialize(0) == 0) {
            return;
        }
    }

    window_.SetWaitCursor(true);
    ResetConnectionInfo(connection_);
    // The name goes to the history as typed, port and all; the host alone to the transport.
    SetFieldText(connection_.host, address->host);
    connection_.port = address->port.value_or(managerPort_);
    portTyped_ = address->port.has_value();

    connecting_ = true;
    const bool opened = transport_->Connect(&connection_) == 0;
    int32_t greeting = 0;
    const bool greeted = opened && Receive(&greeting, sizeof greeting, kExchangeTimeout);
    connecting_ = false;
    if (!greeted) {
        window_.SetWaitCursor(false);
        CloseSession();
        model_.ClearQueue();
        return;
    }
    if (greeting == 0) {
        window_.SetWaitCursor(false);
        // The model is empty now; a tree left from the previous manager would let Delete send
        // that manager's job names to this one.
        window_.SetSelectedItemKind(-1);
        window_.ClearDetailsList();
        window_.DeleteAllTreeItems();
        window_.ShowMessage("Connection Refused", "Connecting to Manager", MessageIcon::Warning);
        return;
    }

    // The answer is not checked: a failed exchange leaves the session read-write.
    const auto qmgr = BuildQMGR();
    int32_t answer = 0;
    if (Send(qmgr.data(), static_cast<int>(qmgr.size()), kExchangeTimeout) &&
        Receive(&answer, sizeof answer, kExchangeTimeout)) {
        readOnly_ = answer;
    }
    if (!SessionExists()) {
        window_.SetWaitCursor(false);
        return;
    }

    window_.SetWaitCursor(false);
    lastConnectedName_ = name;

    const auto history = window_.ManagerHistory();
    if (std::find(history.begin(), history.end(), name) == history.end()) {
        window_.AddManagerHistory(name);
    }

    window_.SetWaitCursor(true);
    window_.RebuildQueueTree();
    window_.SetWaitCursor(false);
    window_.SelectTreeRoot();

    // A transport error while loading has closed the session and told the operator; what
    // follows would disable Connect and announce a session that no longer exists.
    if (!SessionExists()) {
        return;
    }

    connectEnabled_ = false;
    window_.OpenActivityMonitorIfWanted();

    if (readOnly_ != 0) {
        window_.ShowMessage("Operating in \"Read Only\" mode.", "Multiple Manager Connection",
                            MessageIcon::Warning);
        if (!titleSaved_) {
            savedTitle_ = window_.Title();
            titleSaved_ = true;
        }
        window_.SetTitle(savedTitle_ + " - Read Only");
    } else if (titleSaved_) {
        window_.SetTitle(savedTitle_);
    }
}

void ManagerSession::CloseSession() {
    window_.StopAutoRefresh();
    if (transport_ != nullptr) {
        transport_->Disconnect(&connection_);
        // Deferred by the transport when this runs inside one of its own calls.
        zedozDestroy(transport_);
        transport_ = nullptr;
    }
    window_.RestoreConnectButton();
    window_.SetSelectedItemKind(-1);
    window_.ClearDetailsList();
    window_.CloseActivityMonitor();
    window_.DeleteAllTreeItems();
    connectEnabled_ = true;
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
    std::string message = text != nullptr ? text : "";
    if (code == 0) {
        if (connecting_) {
            message += "\n\n" + PortHint();
        }
        if (Connected() && transport_ != nullptr) {
            CloseSession();
        }
        model_.ClearQueue();
        window_.ShowMessage(message, " Queue Manager Transport Error   ", MessageIcon::Error);
    } else if (code == 1) {
        window_.ShowMessage(message, " Queue Manager Transport Warning   ", MessageIcon::Warning);
    }
}

void ManagerSession::ProtocolError(const std::string& text) {
    OnTransportError(0, text.c_str());
}

bool ManagerSession::Send(const void* data, int length, float timeout) {
    if (transport_ == nullptr) {
        return false;
    }
    return transport_->Send(&connection_, data, length, timeout) == 0;
}

bool ManagerSession::Receive(void* data, int length, float timeout) {
    if (transport_ == nullptr) {
        return false;
    }
    return transport_->Receive(&connection_, data, length, timeout) == 0;
}

bool ManagerSession::ReceiveCount(int32_t& count, int32_t limit, const char* what) {
    if (!Receive(&count, sizeof count, kExchangeTimeout)) {
        return false;
    }
    if (count < 0 || count > limit) {
        ProtocolError("The manager sent an impossible " + std::string(what) + " (" +
                      std::to_string(count) + "); the connection was closed.");
        return false;
    }
    return true;
}
