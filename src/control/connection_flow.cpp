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
    StopReconnecting();
    if (session_.Connect(name) == ManagerSession::ConnectResult::Opened) {
        Opened();
    }
}

int ConnectionFlow::ReconnectDelayMs(int attempt) {
    static constexpr int kDelays[] = {2000, 5000, 10000, 30000, 60000};
    constexpr int kCount = static_cast<int>(std::size(kDelays));
    return kDelays[std::clamp(attempt, 0, kCount - 1)];
}

void ConnectionFlow::SetReconnect(bool on) {
    reconnect_ = on;
    // what the views show stays for the reconnect to load again
    session_.SetKeepQueueOnLoss(on);
    if (!on) {
        StopReconnecting();
    }
}

void ConnectionFlow::ScheduleAttempt() {
    const int delay = ReconnectDelayMs(attempt_);
    host_.ShowStale("Disconnected from " + lostName_ + ": reconnecting in " +
                    std::to_string(delay / 1000) + " s");
    host_.StartReconnectTimer(delay);
}

void ConnectionFlow::OnReconnectTimer() {
    if (!reconnecting_) {
        return;
    }
    host_.StopReconnectTimer();
    host_.ShowStale("Disconnected from " + lostName_ + ": reconnecting");
    ++attempt_;
    const ManagerSession::ConnectResult result = session_.Connect(lostName_);
    if (!reconnecting_) {
        return; // stopped meanwhile: refused, or the operator
    }
    if (result == ManagerSession::ConnectResult::Opened) {
        reconnecting_ = false;
        host_.ClearStale();
        host_.SetWaitCursor(true);
        host_.ReloadKeepingView();
        host_.SetWaitCursor(false);
        if (!session_.SessionExists()) {
            return; // lost again while loading: the loss schedules the next attempt
        }
        openName_ = lostName_;
        connectEnabled_ = false;
        host_.OpenActivityMonitorIfWanted();
        ShowAccess();
    }
    // Failed: the session's end has scheduled the next attempt
}

void ConnectionFlow::StopReconnecting() {
    if (!reconnecting_) {
        return;
    }
    reconnecting_ = false;
    host_.StopReconnectTimer();
    host_.ClearStale();
    session_.ForgetQueue();
    Closed();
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
    openName_ = name;
    host_.OpenActivityMonitorIfWanted();
    ShowAccess();
}

void ConnectionFlow::ShowAccess() {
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
    if (reconnecting_) {
        // the manager is back but turns us away: no more attempts, the refusal as at a connect
        reconnecting_ = false;
        host_.StopReconnectTimer();
        host_.ClearStale();
        session_.ForgetQueue();
        host_.StopAutoRefresh();
        host_.RestoreConnectButton();
        host_.CloseActivityMonitor();
    }
    openName_.clear();
    // The model is empty now; a tree left from the previous manager would let Delete send that
    // manager's job names to this one.
    host_.SetSelectedItemKind(kKindNone);
    host_.ClearDetailsList();
    host_.DeleteAllTreeItems();
    host_.ShowMessage("Connection Refused", "Connecting to Manager", MessageIcon::Warning);
}

void ConnectionFlow::SessionClosed(SessionEnd end, std::string_view /*text*/) {
    if (reconnecting_) {
        // an attempt that failed, or a reconnected session lost while it loaded
        ScheduleAttempt();
        return;
    }
    const bool lost = end == SessionEnd::TransportError || end == SessionEnd::ProtocolError;
    if (reconnect_ && lost && !openName_.empty()) {
        // The views keep what they show, greyed, and the same manager is tried again after a
        // while; the operator is told by the status bar (and a notification), not by a box.
        reconnecting_ = true;
        attempt_ = 0;
        lostName_ = openName_;
        openName_.clear();
        host_.StopAutoRefresh();
        host_.CloseActivityMonitor();
        connectEnabled_ = true;
        ScheduleAttempt();
        return;
    }
    openName_.clear();
    Closed();
}

void ConnectionFlow::Closed() {
    host_.StopAutoRefresh();
    host_.RestoreConnectButton();
    host_.SetSelectedItemKind(kKindNone);
    host_.ClearDetailsList();
    host_.CloseActivityMonitor();
    host_.DeleteAllTreeItems();
    connectEnabled_ = true;
}

void ConnectionFlow::SessionError(std::string_view text) {
    if (reconnecting_) {
        return; // the status bar says it; every failed attempt would otherwise bring a box
    }
    host_.ShowMessage(text, " Queue Manager Transport Error   ", MessageIcon::Error);
}

void ConnectionFlow::SessionWarning(std::string_view text) {
    host_.ShowMessage(text, " Queue Manager Transport Warning   ", MessageIcon::Warning);
}
