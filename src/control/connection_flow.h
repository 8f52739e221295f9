#pragma once
// The one place that reacts to the manager session: the Connect command's steps, and the
// ordered effects of a session that opens, is refused or ends. The session only tells what
// happened; this flow decides what the window does about it, in the order the operator has
// always seen, through a narrow host that a test records.

#include "control/queue_selection.h"
#include "net/load_progress.h"
#include "net/manager_session.h"
#include "platform/prompter.h"

#include <string>
#include <string_view>
#include <vector>

// What the flow does to the window.
class ConnectionHost {
  public:
    virtual ~ConnectionHost() = default;

    // --- connecting ---
    virtual std::string ManagerBoxText() = 0;
    virtual void FocusManagerBox() = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // The entries of the manager box's drop-down list, in list order.
    virtual std::vector<std::string> ManagerHistory() = 0;
    // Adds an entry; the list keeps itself sorted.
    virtual void AddManagerHistory(const std::string& name) = 0;
    // Where a load of the queue shows how far it came; the views follow the load through
    // the model's notices.
    virtual LoadProgress& LoadDisplay() = 0;
    // Selects the tree's root item and gives the tree the keyboard focus.
    virtual void SelectTreeRoot() = 0;
    // Opens the local activity monitor's window when the monitor is on and the window is not
    // open.
    virtual void OpenActivityMonitorIfWanted() = 0;
    virtual std::string Title() = 0;
    virtual void SetTitle(const std::string& title) = 0;

    // --- a session that ends, or a refused one ---
    virtual void StopAutoRefresh() = 0;
    // Puts the tool bar's Connect button back and enables the manager box.
    virtual void RestoreConnectButton() = 0;
    virtual void SetSelectedItemKind(int kind) = 0;
    virtual void ClearDetailsList() = 0;
    // When the monitor window is open or the monitor is on: switches it off, closes the window.
    virtual void CloseActivityMonitor() = 0;
    virtual void DeleteAllTreeItems() = 0;

    // --- reconnecting after a lost connection ---
    // One shot of the reconnect timer in `milliseconds` (ConnectionFlow::OnReconnectTimer);
    // Stop takes a pending one back.
    virtual void StartReconnectTimer(int milliseconds) = 0;
    virtual void StopReconnectTimer() = 0;
    // The views keep what they show, greyed, and the title and the status bar say `text`;
    // ClearStale gives them back as they were.
    virtual void ShowStale(const std::string& text) = 0;
    virtual void ClearStale() = 0;
    // Loads the queue and puts the expanded jobs, the selection and the tab back, as Refresh
    // does.
    virtual void ReloadKeepingView() = 0;
};

class ConnectionFlow : public SessionListener {
  public:
    // Listens to `session` for as long as it lives.
    ConnectionFlow(ManagerSession& session, ConnectionHost& host);
    ~ConnectionFlow() override;
    ConnectionFlow(const ConnectionFlow&) = delete;
    ConnectionFlow& operator=(const ConnectionFlow&) = delete;

    // The Connect command: a session to the manager named in the manager box. Stops a
    // reconnect under way.
    void OnConnect();

    // Whether a connection lost while open is tried again by itself (the preference). Off:
    // a loss closes the session and tells the operator in a box, as always.
    void SetReconnect(bool on);
    bool Reconnecting() const { return reconnecting_; }
    // The reconnect timer fired: one attempt, and the next one scheduled if it fails.
    void OnReconnectTimer();
    // Escape, or another connect: no more attempts; the views are emptied as for a loss.
    void StopReconnecting();
    // How long after the loss each attempt comes: 2, 5, 10, 30 and 60 seconds, then every 60.
    static int ReconnectDelayMs(int attempt);

    // Whether the Connect command is enabled: a name other than the connected one is typed,
    // or no session stands.
    bool ConnectEnabled() const { return connectEnabled_; }
    void SetConnectEnabled(bool enabled) { connectEnabled_ = enabled; }

    // --- SessionListener ---
    void SessionBusy(bool busy) override;
    void SessionRefused() override;
    void SessionClosed(SessionEnd end, std::string_view text) override;
    void SessionError(std::string_view text) override;
    void SessionWarning(std::string_view text) override;

  private:
    // After the handshake: the history, the load, the root, the monitor, the title.
    void Opened();
    // The read-only box and the title, after any connect.
    void ShowAccess();
    // The effects of a session that ended: the views emptied, Connect back.
    void Closed();
    void ScheduleAttempt();

    ManagerSession& session_;
    ConnectionHost& host_;
    bool connectEnabled_ = false;
    // The window's title before "- Read Only" was first added, given back on a read-write
    // connection.
    std::string savedTitle_;
    bool titleSaved_ = false;

    bool reconnect_ = false;
    bool reconnecting_ = false;
    int attempt_ = 0;
    std::string openName_; // the manager of the session that opened and loaded, else empty
    std::string lostName_; // the manager being reconnected to
};
