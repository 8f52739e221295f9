/*
 * Implements the window, progress and load-listener interfaces in one object whose methods append
 * to a single list, so lines from all three stay in the order they happened. Queries such as Title
 * and ManagerHistory leave no line and answer from public fields that a test can fill beforehand.
 * No real timer or load runs here: a test reads reconnectMs and supplies onReload to play those
 * parts.
 */
#pragma once
// Stands in for the main window in tests of the session and its connection flow: records every
// effect as one line of text, in order, so a test can compare the whole sequence.

#include "control/connection_flow.h"
#include "net/load_progress.h"
#include "support/load_watcher.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Subscribed to the model (QueueModel::AddListener), it records "rebuild tree" where the tree
// would begin to rebuild, and keeps the load's result.
class RecordingWindow : public ConnectionHost, public LoadProgress, public LoadWatcher {
  public:
    RecordingWindow() {
        // Uses the base class's own hook, so a test that assigns onLoadStarted itself loses the
        // "rebuild tree" line.
        onLoadStarted = [this] { calls.push_back("rebuild tree"); };
    }
    // Tests compare these strings whole, so changing the wording of a line below breaks the
    // expectations written for it.
    std::vector<std::string> calls;
    std::string managerBox;
    std::vector<std::string> history;
    std::string title = "Ovra Queue Manager";

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            // Searching backwards from position 0 can match only at the start, so a line such as
            // "progress text message 1" is not taken for a message.
            if (c.rfind("message ", 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    // Matches the whole line: after SetTitle("A"), Called("title A") is true but Called("title")
    // is false.
    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::string ManagerBoxText() override { return managerBox; }
    void FocusManagerBox() override { calls.push_back("focus manager box"); }
    // Gives lines such as "message error [Caption] Text". The leading "message " is what Messages
    // looks for, so the two must change together.
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
        const char* kind = icon == MessageIcon::Error     ? "error"
                           : icon == MessageIcon::Warning ? "warning"
                                                          : "other";
        calls.push_back("message " + std::string(kind) + " [" + std::string(caption) + "] " +
                        std::string(text));
    }
    void SetWaitCursor(bool wait) override { calls.push_back(wait ? "wait" : "arrow"); }
    std::vector<std::string> ManagerHistory() override { return history; }
    void AddManagerHistory(const std::string& name) override {
        // Inserts in byte order, after any equal name: "b" added to "a", "c" gives "a", "b", "c".
        // Duplicates are kept, and a history set by a test must already be sorted for the search
        // to work.
        history.insert(std::upper_bound(history.begin(), history.end(), name), name);
        calls.push_back("history add " + name);
    }
    // Handing out this same object puts the progress lines in the same list as the window's.
    LoadProgress& LoadDisplay() override { return *this; }
    void SelectTreeRoot() override { calls.push_back("select root"); }
    void OpenActivityMonitorIfWanted() override { calls.push_back("open monitor if wanted"); }
    std::string Title() override { return title; }
    void SetTitle(const std::string& t) override {
        // Stored as well as recorded, so a later Title() returns the new text.
        title = t;
        calls.push_back("title " + t);
    }
    void StopAutoRefresh() override { calls.push_back("stop auto refresh"); }
    void RestoreConnectButton() override { calls.push_back("restore connect button"); }
    void SetSelectedItemKind(int kind) override {
        calls.push_back("selected kind " + std::to_string(kind));
    }
    void ClearDetailsList() override { calls.push_back("clear details"); }
    void CloseActivityMonitor() override { calls.push_back("close monitor"); }
    void DeleteAllTreeItems() override { calls.push_back("delete tree items"); }
    void StartReconnectTimer(int ms) override {
        reconnectMs = ms;
        calls.push_back("reconnect in " + std::to_string(ms) + " ms");
    }
    // Leaves no line in calls; a test sees the stop only by reconnectMs going back to -1.
    void StopReconnectTimer() override { reconnectMs = -1; }
    void ShowStale(const std::string& text) override { calls.push_back("stale: " + text); }
    void ClearStale() override { calls.push_back("not stale"); }
    void ReloadKeepingView() override {
        // Recorded before the hook runs, so whatever the reload itself causes comes after this
        // line. Without a hook only the line is left, as calling an empty std::function would
        // throw.
        calls.push_back("reload keeping view");
        if (onReload) {
            onReload();
        }
    }
    // The reconnect timer's period while one is pending, else -1.
    int reconnectMs = -1;
    // What ReloadKeepingView does; the fixtures load the queue there.
    std::function<void()> onReload;

    // LoadProgress
    void Start(std::string_view text) override {
        calls.push_back("progress start " + std::string(text));
    }
    void SetText(std::string_view text) override {
        calls.push_back("progress text " + std::string(text));
    }
    void SetRange(uint16_t upper) override {
        calls.push_back("progress range " + std::to_string(upper));
    }
    void SetPosition(int position) override {
        calls.push_back("progress pos " + std::to_string(position));
    }
    void Done(std::string_view idle) override {
        calls.push_back("progress done " + std::string(idle));
    }
};
