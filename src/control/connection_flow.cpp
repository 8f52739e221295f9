#include "connection_flow.h"

#include "net/manager_address.h"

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

ConnectionFlow::ConnectionFlow(ManagerSession& session, ConnectionHost& host)
    : session_(session), host_(host) {
    session_.AddListener(*this);
}

ConnectionFlow::~ConnectionFlow() {
    session_.RemoveListener(*this);
}

void ConnectionFlow::OnConnect() {
    const std::string name = Trim(host_.ManagerBoxText());
    if (name.empty()) {
        host_.ShowMessage("You must specify a Manager to establish a Connection",
                          "Missing Service Manager Name", MessageIcon::Warning);
        host_.FocusManagerBox();
        return;
    }
    // A name that cannot be a manager's leaves the current session alone, as an empty one.
    if (!ParseManagerAddress(name)) {
        host_.ShowMessage("Cannot connect to \"" + name +
                              "\": a manager is named HOST or HOST:PORT, with a port from 1 "
                              "to 65535 ([ADDRESS]:PORT for an IPv6 address).",
                          "Connecting to Manager", MessageIcon::Warning);
        host_.FocusManagerBox();
        return;
    }
    if (session_.Connect(name) == ManagerSession::ConnectResult::Opened) {
        Opened();
    }
}

void ConnectionFlow::Opened() {
    const std::string& name = session_.LastConnectedName();
    const auto history = host_.ManagerHistory();
    if (std::find(history.begin(), history.end(), name) == history.end()) {
        host_.AddManagerHistory(name);
    }

    host_.SetWaitCursor(true);
    session_.LoadQueue(host_.LoadDisplay());
    host_.SetWaitCursor(false);
    host_.SelectTreeRoot();

    // A transport error while loading has closed the session and told the operator; what
    // follows would disable Connect and announce a session that no longer exists.
    if (!session_.SessionExists()) {
        return;
    }

    connectEnabled_ = false;
    host_.OpenActivityMonitorIfWanted();

    if (session_.ReadOnly() != 0) {
        host_.ShowMessage("Operating in \"Read Only\" mode.", "Multiple Manager Connection",
                          MessageIcon::Warning);
        if (!titleSaved_) {
            savedTitle_ = host_.Title();
            titleSaved_ = true;
        }
        host_.SetTitle(savedTitle_ + " - Read Only");
    } else if (titleSaved_) {
        host_.SetTitle(savedTitle_);
    }
}

void ConnectionFlow::SessionBusy(bool busy) {
    host_.SetWaitCursor(busy);
}

void ConnectionFlow::SessionRefused() {
    // The model is empty now; a tree left from the previous manager would let Delete send that
    // manager's job names to this one.
    host_.SetSelectedItemKind(kKindNone);
    host_.ClearDetailsList();
    host_.DeleteAllTreeItems();
    host_.ShowMessage("Connection Refused", "Connecting to Manager", MessageIcon::Warning);
}

void ConnectionFlow::SessionClosed(SessionEnd /*end*/, std::string_view /*text*/) {
    host_.StopAutoRefresh();
    host_.RestoreConnectButton();
    host_.SetSelectedItemKind(kKindNone);
    host_.ClearDetailsList();
    host_.CloseActivityMonitor();
    host_.DeleteAllTreeItems();
    connectEnabled_ = true;
}

void ConnectionFlow::SessionError(std::string_view text) {
    host_.ShowMessage(text, " Queue Manager Transport Error   ", MessageIcon::Error);
}

void ConnectionFlow::SessionWarning(std::string_view text) {
    host_.ShowMessage(text, " Queue Manager Transport Warning   ", MessageIcon::Warning);
}
