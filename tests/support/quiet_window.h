#pragma once
// A window for a session that shows nothing: for the benchmarks and the fuzz targets, where only
// what the session does with the manager counts. Subscribed to the model, it keeps the result
// of the last load.

#include "control/connection_flow.h"
#include "net/load_progress.h"
#include "support/load_watcher.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class QuietWindow : public ConnectionHost, public LoadProgress, public LoadWatcher {
  public:
    int messages = 0;
    bool printMessages = false; // to standard error, for a benchmark whose run went wrong

    std::string ManagerBoxText() override { return "127.0.0.1"; }
    void FocusManagerBox() override {}
    void ShowMessage(std::string_view text, std::string_view, MessageIcon) override {
        ++messages;
        if (printMessages) {
            std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
        }
    }
    void SetWaitCursor(bool) override {}
    std::vector<std::string> ManagerHistory() override { return {}; }
    void AddManagerHistory(const std::string&) override {}
    LoadProgress& LoadDisplay() override { return *this; }
    void SelectTreeRoot() override {}
    void OpenActivityMonitorIfWanted() override {}
    std::string Title() override { return "Ovra Queue Manager"; }
    void SetTitle(const std::string&) override {}
    void StopAutoRefresh() override {}
    void RestoreConnectButton() override {}
    void SetSelectedItemKind(int) override {}
    void ClearDetailsList() override {}
    void CloseActivityMonitor() override {}
    void DeleteAllTreeItems() override {}
    void StartReconnectTimer(int) override {}
    void StopReconnectTimer() override {}
    void ShowStale(const std::string&) override {}
    void ClearStale() override {}
    void ReloadKeepingView() override {}

    void Start(std::string_view) override {}
    void SetText(std::string_view) override {}
    void SetRange(uint16_t) override {}
    void SetPosition(int) override {}
    void Done(std::string_view) override {}
};
