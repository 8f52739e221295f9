#pragma once
// What the manager session does to the windows. The main window implements it; tests use a
// recording implementation. Keeping it narrow keeps the session free of any widget code.

#include "platform/prompter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SessionWindow {
  public:
    virtual ~SessionWindow() = default;

    // --- connecting ---
    virtual std::string ManagerBoxText() = 0;
    virtual void FocusManagerBox() = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // The entries of the manager box's drop-down list, in list order.
    virtual std::vector<std::string> ManagerHistory() = 0;
    // Adds an entry; the list keeps itself sorted.
    virtual void AddManagerHistory(const std::string& name) = 0;
    // Rebuilds the queue tree, which loads the queue.
    virtual void RebuildQueueTree() = 0;
    // Selects the tree's root item and gives the tree the keyboard focus.
    virtual void SelectTreeRoot() = 0;
    // Opens the local activity monitor's window when the monitor is on and the window is not
    // open.
    virtual void OpenActivityMonitorIfWanted() = 0;
    virtual std::string Title() = 0;
    virtual void SetTitle(const std::string& title) = 0;

    // --- closing ---
    virtual void StopAutoRefresh() = 0;
    // Puts the tool bar's Connect button back and enables the manager box.
    virtual void RestoreConnectButton() = 0;
    virtual void SetSelectedItemKind(int kind) = 0;
    virtual void ClearDetailsList() = 0;
    // When the monitor window is open or the monitor is on: switches it off, closes the window.
    virtual void CloseActivityMonitor() = 0;
    virtual void DeleteAllTreeItems() = 0;
};

// The loading display in the status bar's message pane.
class LoadProgress {
  public:
    virtual ~LoadProgress() = default;
    // Creates the progress bar beside the text and shows `text`.
    virtual void Start(std::string_view text) = 0;
    virtual void SetText(std::string_view text) = 0;
    // Range 0..upper; the upper bound travels as a 16-bit value.
    virtual void SetRange(uint16_t upper) = 0;
    virtual void SetPosition(int position) = 0;
    // Shows the idle text and destroys the progress bar.
    virtual void Done(std::string_view idleText) = 0;
};
