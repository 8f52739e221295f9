#pragma once
// What the queue tree needs of the main window, and nothing more. The tree handles its own
// mouse and keys (clicks, drags, the pop-up menu); whatever reaches the session, the details
// pane or the window's commands goes through here.

#include "control/queue_selection.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class TreeHost {
  public:
    virtual ~TreeHost() = default;

    // The session's read-only flag: nonzero refuses a drag before it selects anything.
    virtual int32_t ReadOnly() = 0;
    // The drop position setting: true for BEFORE, false for AFTER.
    virtual bool DropBefore() = 0;
    // Set for the whole of a drag and cleared when it ends, however it ends: the auto
    // refresh skips its ticks meanwhile, so the tree is not rebuilt under the drag.
    virtual void SetActionInProgress(bool on) = 0;
    // Whether the session is still open. A selection fills the details pane, whose query can
    // lose the connection and empty the tree and the model; the tree asks after each one.
    virtual bool SessionExists() = 0;

    // The tree's selected item changed, and this is what it stands for (kind -1 when nothing
    // is selected): the host stores it, fills the details pane and retargets its tool bar
    // button. Called again for a dropped job, which counts as a new item.
    virtual void TreeSelectionChanged(const QueueSelection& selection) = 0;

    // Sends the job order, the ids in their new order, to the manager (CHGO); 1 on success,
    // else 0.
    virtual int SendJobOrder(const std::vector<int32_t>& ids) = 0;
    // Reloads the queue and puts the tree's view state back (the window's Refresh).
    virtual void Refresh() = 0;

    // A word for the status bar (a drag refused while the filter hides jobs); what the filter
    // shows, `shown` jobs of `total`, after each time it was applied.
    virtual void ShowStatus(std::string_view /*text*/) {}
    virtual void FilterApplied(int /*shown*/, int /*total*/) {}

    // Applies the window's enabling rules to its commands; CommandEnabled then tells whether
    // a command (an id of res/resource_ids.h) is enabled, so the pop-up menu follows the
    // window's one set of rules.
    virtual void UpdateCommandUI() = 0;
    virtual bool CommandEnabled(int commandId) = 0;
    // The text the window's command shows now, when it carries more than its name (a count);
    // empty otherwise.
    virtual QString CommandText(int /*commandId*/) { return {}; }
    // Runs the window's handler of a command, as its menu would: Connect, Delete,
    // Activate/Deactivate, Properties, Report, Expand All, Collapse All. The Delete key
    // arrives here too.
    virtual void RunCommand(int commandId) = 0;
};
