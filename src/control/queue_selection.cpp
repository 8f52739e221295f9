/*
 * Turns a selected tree item into positions in the queue model and decides from them what the user
 * may do with it. ResolveSelection looks the item's names up and stores indices in a
 * QueueSelection; the availability checks and the button mapping then read those indices instead
 * of searching again. The indices go stale when the model changes, so a selection kept across such
 * a change has to be resolved again before it is used. The private helper Found guards each place
 * where a selection's stored indices are used to read a job or an entry.
 */
#include "queue_selection.h"

#include "res/resource_ids.h"

#include <algorithm>

int FindEntryForServerItem(const QueueModel& model, int job, std::string_view serverName) {
    if (job < 0 || job >= model.JobCount()) {
        return -1;
    }
    const int first = model.FindServerByName(serverName);
    if (first < 0) {
        return -1;
    }
    const auto& servers = model.Servers();
    // An exact spelling on the first row found needs no search and goes straight to the look-up at
    // the end.
    if (FieldText(servers[static_cast<size_t>(first)].name) != serverName) {
        // A name that differs from the item's only in letter case: look for the exact one.
        for (size_t i = 0; i < servers.size(); ++i) {
            if (FieldText(servers[i].name) == serverName) {
                // The search does not stop at the first exact name: a row spelled right but with
                // no entry in this job is passed over, since a later row may have one.
                const int exact = model.FindJobServerEntry(job, servers[i].id);
                if (exact >= 0) {
                    return exact;
                }
            }
        }
    }
    // Reached when the first row is spelled exactly, or when no exactly spelled row has an entry
    // in the job; the result can still be -1.
    return model.FindJobServerEntry(job, servers[static_cast<size_t>(first)].id);
}

void ResolveSelection(const QueueModel& model, QueueSelection& s) {
    // Cleared before anything can return, so that resolving again never leaves an index from the
    // previous look-up behind.
    s.job = -1;
    s.entry = -1;
    s.server = -1;
    if (s.kind != kKindJob && s.kind != kKindServer) {
        return;
    }
    s.job = model.FindJobByName(s.jobName);
    if (s.kind == kKindServer && s.job >= 0) {
        s.entry = FindEntryForServerItem(model, s.job, s.serverName);
        if (s.entry >= 0) {
            // An entry can be found while its server id has no row in the table, so entry and
            // server must be tested separately.
            s.server = model.FindServerById(
                model.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId);
        }
    }
}

QueueSelection ResolveSelection(const QueueModel& model, int kind, std::string jobName,
                                std::string serverName) {
    QueueSelection s;
    s.kind = kind;
    s.jobName = std::move(jobName);
    s.serverName = std::move(serverName);
    ResolveSelection(model, s);
    return s;
}

namespace {
// Indexes without checking; callers must have had true from Found, and the selection must be a
// server item.
int32_t EntryState(const QueueModel& model, const QueueSelection& s) {
    return model.Job(s.job).entries[static_cast<size_t>(s.entry)].state;
}
// Tests ranges and not just for -1, because a list that shrank since the look-up would leave an
// index past its end. A job item needs only its job, a server item also its entry.
bool Found(const QueueModel& model, const QueueSelection& s) {
    if (s.job < 0 || s.job >= model.JobCount()) {
        return false;
    }
    return s.kind != kKindServer ||
           (s.entry >= 0 && static_cast<size_t>(s.entry) < model.Job(s.job).entries.size());
}
} // namespace

bool CanActivateDeactivate(const QueueModel& model, const QueueSelection& s, int32_t readOnly) {
    if (readOnly != 0 || (s.kind != kKindJob && s.kind != kKindServer) || !Found(model, s)) {
        return false;
    }
    const JobEntry& job = model.Job(s.job);
    if (s.kind == kKindJob) {
        return job.record.state == kJobActive || job.record.state == kJobInactive;
    }
    const int32_t state = EntryState(model, s);
    if (state != kFailedRendering && state != kExcludedFromJob && state != kFailedConnection) {
        return false;
    }
    // A job that activates its servers itself: an excluded one comes back only with all of them.
    if ((job.record.flags & kJobFlagActivation) != 0 && state == kExcludedFromJob) {
        // With three entries, two excluded and one idle, the answer is false; once the third is
        // excluded too it becomes true.
        return std::all_of(job.entries.begin(), job.entries.end(),
                           [](const JobServer& e) { return e.state == kExcludedFromJob; });
    }
    return true;
}

bool CanDelete(const QueueSelection& s, int32_t readOnly) {
    return readOnly == 0 && (s.kind == kKindJob || s.kind == kKindServer);
}

bool CanDeleteEntireQueue(const QueueModel& model, int32_t readOnly) {
    return readOnly == 0 && model.JobCount() > 0;
}

bool CanShowProperties(const QueueSelection& s) {
    return s.kind == kKindServer;
}

bool CanReport(const QueueSelection& s) {
    return s.kind == kKindJob || s.kind == kKindServer;
}

int ActivateButtonCommand(const QueueModel& model, const QueueSelection& s) {
    if (!Found(model, s)) {
        return 0;
    }
    if (s.kind == kKindJob) {
        switch (model.Job(s.job).record.state) {
        case kJobActive:
            return ids::kDeactivate;
        case kJobInactive:
            return ids::kActivate;
        default:
            return 0;
        }
    }
    if (s.kind == kKindServer) {
        switch (EntryState(model, s)) {
        case kAssignedIdle:
        case kAssignedActive:
        case kAssignedOtherJob:
            return ids::kDeactivate;
        case kFailedRendering:
        case kAssignedNotPresent:
        case kAssignedOutOfSchedule:
        case kExcludedFromJob:
        case kFailedConnection:
            return ids::kActivate;
        default:
            return 0;
        }
    }
    return 0;
}

int FailedServerCount(const QueueModel& model, int job) {
    if (job < 0 || job >= model.JobCount()) {
        return 0;
    }
    int failed = 0;
    for (const JobServer& e : model.Job(job).entries) {
        // An entry whose server has no table row is left out: three failed entries, one of them
        // with an unknown id, count as 2.
        if ((e.state == kFailedRendering || e.state == kFailedConnection) &&
            model.FindServerById(e.serverId) >= 0) {
            ++failed;
        }
    }
    return failed;
}
