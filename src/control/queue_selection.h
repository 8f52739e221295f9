#pragma once
// What the selected tree item stands for, and what it allows. The tree's selection is looked
// up in the model once, here; the main window, the details pane and the actions all work from
// the QueueSelection that comes out, and the availability rules are plain functions of it, so
// they are tested as a table without a window.

#include "net/queue_model.h"

#include <cstdint>
#include <string>
#include <string_view>

// Item kinds of the queue tree, also the main window's "selected item kind".
inline constexpr int kKindNone = -1;
inline constexpr int kKindRoot = 0;   // "Render Queue": the manager
inline constexpr int kKindJob = 1;    // a job under the root
inline constexpr int kKindServer = 2; // a server listed under a job

struct QueueSelection {
    int kind = kKindNone;
    // The item texts as the manager sent them: a job item's name, or a server item's name and
    // its job's name.
    std::string jobName;
    std::string serverName;
    // Where they were found in the model, -1 where nothing matched; valid until the model
    // changes, so code that may have run a nested event loop (a question box, a query that
    // can lose the connection) finds them again with ResolveSelection.
    int job = -1;
    int entry = -1;  // the server's entry within the job
    int server = -1; // the server's row in the server table
};

// Looks the texts up: the job by name (case-sensitive), the server's entry in it by the
// server's name. Names that differ only in letter case are different servers: an exact match
// of the bytes wins over the first match without regard to case, so a server item always
// stands for its own entry.
QueueSelection ResolveSelection(const QueueModel& model, int kind, std::string jobName,
                                std::string serverName);
// The same look-up again, after the model may have changed.
void ResolveSelection(const QueueModel& model, QueueSelection& selection);

// The entry a server item stands for within `job`, by the rule above; -1 when none.
int FindEntryForServerItem(const QueueModel& model, int job, std::string_view serverName);

// The job's servers that failed (states 12 and 17) among those the server table knows; 0 for
// no such job.
int FailedServerCount(const QueueModel& model, int job);

// --- availability; `readOnly` is the session's read-only flag ---
bool CanActivateDeactivate(const QueueModel& model, const QueueSelection& s, int32_t readOnly);
bool CanDelete(const QueueSelection& s, int32_t readOnly);
bool CanDeleteEntireQueue(const QueueModel& model, int32_t readOnly);
// Read-only is not consulted: the command itself does nothing then.
bool CanShowProperties(const QueueSelection& s);
// Also in a read-only session: a report changes nothing on the manager.
bool CanReport(const QueueSelection& s);

// The command the tool bar's Activate/Deactivate button carries for this selection:
// ids::kDeactivate or ids::kActivate (res/resource_ids.h), or 0 to leave the button as it is.
int ActivateButtonCommand(const QueueModel& model, const QueueSelection& s);
