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
};

class ConnectionFlow : public SessionListener {
  public:
    // Listens to `session` for as long as it lives.
    ConnectionFlow(ManagerSession& session, ConnectionHost& host);
    ~ConnectionFlow() override;
    ConnectionFlow(const ConnectionFlow&) = delete;
    ConnectionFlow& operator=(const ConnectionFlow&) = delete;

    // The Connect command: a session to the manager named in the manager box.
    void OnConnect();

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

    ManagerSession& session_;
    ConnectionHost& host_;
    bool connectEnabled_ = false;
    // The window's title before "- Read Only" was first added, given back on a read-write
    // connection.
    std::string savedTitle_;
    bool titleSaved_ = false;
};
