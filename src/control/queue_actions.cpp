/*
 * Carries out the operator's commands on jobs and servers by sending requests through the session,
 * bringing the model into line and then having the host reload the queue. A command first turns
 * away read-only sessions, then picks its targets, puts its question, and sends one request per
 * target under the wait cursor. Names and server ids are what is carried across a question,
 * because model indices may point elsewhere afterwards. The activate and delete commands for many
 * jobs hand a lone job to the same routine that the tree's command uses.
 */
#include "queue_actions.h"

#include <string>
#include <vector>

// The preferences are held by reference, so a changed setting counts from the next question on.
// All five objects must outlive this one.
QueueActions::QueueActions(ManagerSession& session, QueueModel& model, Prompter& prompter,
                           ActionsHost& host, const Preferences& preferences)
    : session_(session), model_(model), prompter_(prompter), host_(host),
      preferences_(preferences) {}

// The return type is deduced, so this body has to stand ahead of its first use in the file. The
// answer is kept in a local so that the wait cursor is gone before the caller acts on it, for
// instance by showing a message.
template <typename Exchange>
auto QueueActions::Blocking(Exchange&& exchange) {
    host_.SetWaitCursor(true);
    const auto answer = exchange();
    host_.SetWaitCursor(false);
    return answer;
}

// Only Yes counts as consent; any other answer from the prompter stops the command.
bool QueueActions::Ask(std::string_view text, std::string_view caption, PromptButtons buttons) {
    return prompter_.Message(text, caption, MessageIcon::Question, buttons) == PromptAnswer::Yes;
}

namespace {
// "3 jobs: Scene01, Failing, Done" and "12 jobs: A, B, C and 9 more"
std::string CountAndNames(const std::vector<std::string>& names) {
    constexpr size_t kNamed = 3;
    // The callers come here with two names or more, so the plural is fixed.
    std::string text = std::to_string(names.size()) + " jobs: ";
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > kNamed) {
        text += " and " + std::to_string(names.size() - kNamed) + " more";
    }
    return text;
}
} // namespace

void QueueActions::ActivateDeactivateJobs(const std::vector<std::string>& jobs) {
    if (session_.ReadOnly() != 0) {
        return;
    }
    std::vector<std::string> targets;
    bool deactivate = false;
    // The first job that qualifies sets the direction and qualifying jobs in the opposite state
    // drop out: with A active, B inactive and C active, the targets are A and C, and B is left
    // alone.
    for (const std::string& name : jobs) {
        const QueueSelection s = ResolveSelection(model_, kKindJob, name, {});
        if (!CanActivateDeactivate(model_, s, 0)) {
            continue;
        }
        const bool active = model_.Job(s.job).record.state == kJobActive;
        // An empty target list means that no direction is set yet. The job that sets it matches it
        // by definition and is pushed just below, so this happens once.
        if (targets.empty()) {
            deactivate = active;
        }
        if (active == deactivate) {
            targets.push_back(name);
        }
    }
    if (targets.empty()) {
        return;
    }
    // This counts the targets, not the jobs passed in: three selected jobs of which one qualifies
    // still get the single job's question.
    if (targets.size() == 1) {
        ActivateJob(ResolveSelection(model_, kKindJob, targets[0], {}));
        return;
    }
    if (preferences_.confirmActivation &&
        !Ask((deactivate ? "Deactivate " : "Activate ") + CountAndNames(targets) + "?",
             deactivate ? "Deactivation Confirmation" : "Activation Confirmation")) {
        return;
    }
    // The direction was fixed before the question, so each job is sent the state the operator
    // agreed to, even if its own state has changed since.
    const uint16_t next = deactivate ? kJobInactive : kJobActive;
    for (const std::string& name : targets) {
        const int job = model_.FindJobByName(name);
        if (job < 0) {
            continue; // gone under the question
        }
        Blocking([&] { return session_.SetJobState(name, next); });
        if (!session_.SessionExists()) {
            return;
        }
        // Looked up again after the exchange, so the change lands on the job with this name, or
        // nowhere when it is gone.
        if (const int now = model_.FindJobByName(name); now >= 0) {
            model_.SetJobState(now, next);
        }
    }
    host_.Refresh();
}

void QueueActions::DeleteJobs(const std::vector<std::string>& jobs) {
    if (session_.ReadOnly() != 0 || jobs.empty()) {
        return;
    }
    if (jobs.size() == 1) {
        DeleteJob(ResolveSelection(model_, kKindJob, jobs[0], {}));
        return;
    }
    // Raised before the question and lowered on each way out below; a path that skipped this would
    // leave the auto-refresh held back.
    host_.SetActionInProgress(true);
    if (preferences_.confirmDeletion &&
        !Ask("Delete " + CountAndNames(jobs) + "?", "Job Deletion Confirmation",
             PromptButtons::YesNoDefaultNo)) {
        host_.SetActionInProgress(false);
        return;
    }
    bool deletedAny = false;
    for (const std::string& name : jobs) {
        if (model_.FindJobByName(name) < 0) {
            continue; // gone under the question
        }
        const int32_t deleted = Blocking([&] { return session_.DeleteJob(name); });
        if (!session_.SessionExists()) {
            host_.SetActionInProgress(false);
            return;
        }
        // Zero means the manager did not delete this job. The session still stands, so the
        // remaining jobs get their turn.
        if (deleted == 0) {
            prompter_.Message("Error while deleting " + name, "Error", MessageIcon::Error,
                              PromptButtons::Ok);
            continue;
        }
        deletedAny = true;
        if (const int job = model_.FindJobByName(name); job >= 0) {
            model_.RemoveJob(job); // the tree follows
        }
        // Removing the job can make the views ask the manager for the next selection, so the
        // connection may be lost here although the deletion itself succeeded.
        if (!session_.SessionExists()) {
            host_.SetActionInProgress(false);
            return;
        }
    }
    // When no job was deleted, there is nothing new to load and no refresh is armed.
    if (deletedAny) {
        host_.ArmPostDeletionRefresh();
    }
    host_.SetActionInProgress(false);
}

void QueueActions::RetryFailedServers(const std::vector<std::string>& jobs) {
    if (session_.ReadOnly() != 0) {
        return;
    }
    std::vector<std::string> withFailures;
    int failed = 0;
    for (const std::string& name : jobs) {
        const int n = FailedServerCount(model_, model_.FindJobByName(name));
        if (n > 0) {
            withFailures.push_back(name);
            failed += n;
        }
    }
    if (failed == 0) {
        return;
    }
    // Two failures in job A and three in job B give "Retry the 5 failed servers of 2 jobs: A, B?";
    // a single one in A gives "Retry the failed server of A?".
    const std::string what =
        failed == 1 ? "the failed server" : "the " + std::to_string(failed) + " failed servers";
    const std::string of = withFailures.size() == 1 ? withFailures[0] : CountAndNames(withFailures);
    if (preferences_.confirmActivation &&
        !Ask("Retry " + what + " of " + of + "?", "Activation Confirmation")) {
        return;
    }
    for (const std::string& name : withFailures) {
        const int job = model_.FindJobByName(name);
        if (job < 0) {
            continue; // gone under the question
        }
        // the entries as they stand now: a refresh under the question may have changed them
        std::vector<uint32_t> servers;
        for (const JobServer& e : model_.Job(job).entries) {
            // A failed entry whose server has left the server table is passed over, so no request
            // is sent for it.
            if ((e.state == kFailedRendering || e.state == kFailedConnection) &&
                model_.FindServerById(e.serverId) >= 0) {
                servers.push_back(e.serverId);
            }
        }
        // The ids were copied out first, so this loop does not walk the model's entries while it
        // changes them.
        for (const uint32_t server : servers) {
            // The entry is marked idle before the request and the answer is not looked at; the
            // reload at the end brings the manager's own view.
            if (const int j = model_.FindJobByName(name); j >= 0) {
                if (const int e = model_.FindJobServerEntry(j, server); e >= 0) {
                    model_.SetEntryState(j, e, kAssignedIdle);
                }
            }
            Blocking([&] { return session_.ReactivateServer(name, server); });
            if (!session_.SessionExists()) {
                return;
            }
        }
    }
    host_.Refresh();
}

// Updates the selection in place, so after true its indices fit the model as it stands now. A job
// needs only its job index, a server its entry as well. On false the caller must give up, since
// the indices can no longer be used.
bool QueueActions::Refind(QueueSelection& s) const {
    ResolveSelection(model_, s);
    return s.job >= 0 && (s.kind != kKindServer || s.entry >= 0);
}

void QueueActions::OnActivateDeactivate() {
    if (session_.ReadOnly() != 0) {
        return;
    }
    QueueSelection s = host_.CurrentSelection();
    // a stale pop-up menu or the details pane's enabling can bring us here for an item that
    // no longer allows it
    if (!CanActivateDeactivate(model_, s, session_.ReadOnly())) {
        return;
    }
    if (s.kind == kKindJob) {
        ActivateJob(std::move(s));
    } else if (s.kind == kKindServer) {
        ActivateServer(std::move(s));
    }
}

// Needs a valid job index on entry, because the state is read before anything is looked up again.
// That one reading decides both the wording of the question and the state sent, so a change behind
// the question cannot turn a confirmed activation into a deactivation.
void QueueActions::ActivateJob(QueueSelection s) {
    const uint16_t state = model_.Job(s.job).record.state;
    const bool deactivate = state == kJobActive;
    if (preferences_.confirmActivation &&
        !Ask(deactivate ? "Confirm Job Deactivation?" : "Confirm Job Activation?",
             deactivate ? "Deactivation Confirmation" : "Activation Confirmation")) {
        return;
    }
    if (!Refind(s)) {
        return;
    }
    const uint16_t next = deactivate ? kJobInactive : kJobActive;
    // the answer is not examined: Refresh shows it
    Blocking([&] { return session_.SetJobState(s.jobName, next); });
    if (!session_.SessionExists()) {
        return;
    }
    model_.SetJobState(s.job, next);
    host_.Refresh();
}

// Needs valid job and entry indices. The entry's state chooses only the wording of the question;
// an excluded server and a failed one are sent the same request.
void QueueActions::ActivateServer(QueueSelection s) {
    const int32_t state = model_.Job(s.job).entries[static_cast<size_t>(s.entry)].state;
    const char* question = state == kExcludedFromJob ? "Confirm Server Activation?"
                                                     : "Confirm Failed Server Activation?";
    if (preferences_.confirmActivation && !Ask(question, "Activation Confirmation")) {
        return;
    }
    if (!Refind(s)) {
        return;
    }
    // Read only after Refind, as a rebuilt model may hold this server at another position.
    const uint32_t server = model_.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId;
    model_.SetEntryState(s.job, s.entry, kAssignedIdle);
    Blocking([&] { return session_.ReactivateServer(s.jobName, server); });
    if (!session_.SessionExists()) {
        return;
    }
    host_.Refresh();
}

void QueueActions::OnDelete() {
    if (session_.ReadOnly() != 0) {
        return;
    }
    QueueSelection s = host_.CurrentSelection();
    // A job goes on even without a model index, since its deletion works by name. A server must
    // have an entry, because UnassignServer reads it at once.
    if (s.kind == kKindJob) {
        DeleteJob(std::move(s));
    } else if (s.kind == kKindServer && s.entry >= 0) {
        UnassignServer(std::move(s));
    }
}

void QueueActions::DeleteJob(QueueSelection s) {
    host_.SetActionInProgress(true);
    // the job need not be in the model: its item's name is what the manager is asked about
    const std::string name = s.jobName;
    if (preferences_.confirmDeletion &&
        !Ask("Are you sure you want to delete job " + name, "Job Deletion Confirmation")) {
        host_.SetActionInProgress(false);
        return;
    }
    // No Refind comes before this: the request and the look-up below both go by name. DeleteJobs
    // differs when it has several jobs, skipping those the model no longer holds.
    const int32_t deleted = Blocking([&] { return session_.DeleteJob(name); });
    if (!session_.SessionExists()) {
        host_.SetActionInProgress(false);
        return;
    }
    if (deleted != 0) {
        // The tree follows the model: the job's item goes, and when it was selected the
        // selection moves on and its tabs fill, which asks the manager.
        if (const int job = model_.FindJobByName(name); job >= 0) {
            model_.RemoveJob(job);
        }
        if (!session_.SessionExists()) {
            host_.SetActionInProgress(false);
            return;
        }
        host_.ArmPostDeletionRefresh();
    } else {
        prompter_.Message("Error while deleting " + name, "Error", MessageIcon::Error,
                          PromptButtons::Ok);
    }
    host_.SetActionInProgress(false);
}

void QueueActions::UnassignServer(QueueSelection s) {
    const int32_t state = model_.Job(s.job).entries[static_cast<size_t>(s.entry)].state;
    // The range test relies on the assigned states being numbered between these two constants;
    // kFailedConnection is let in separately.
    const bool qualifies =
        (state >= kAssignedIdle && state <= kAssignedOtherJob) || state == kFailedConnection;
    if (!qualifies) {
        return; // already excluded (or a state this program does not know): left alone
    }
    // asked whatever the preferences say
    if (!Ask("Are you sure you want to unassign server " + s.serverName,
             "Server Unassignment Confirmation") ||
        !Refind(s)) {
        return;
    }
    // Refind ran after the Yes, as the right side of the condition above, so both indices are
    // current here.
    const uint32_t server = model_.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId;
    const int32_t unassigned = Blocking([&] { return session_.UnassignServer(s.jobName, server); });
    // The model is changed only after a non-zero answer, unlike in ActivateServer, so a refused
    // server keeps its state and no refresh follows.
    if (!session_.SessionExists() || unassigned == 0) {
        return; // a refusal is silent
    }
    model_.SetEntryState(s.job, s.entry, kExcludedFromJob);
    host_.Refresh();
}

void QueueActions::OnDeleteEntireQueue() {
    if (session_.ReadOnly() != 0) {
        return;
    }
    // One key would destroy much: the question says how much, and Enter answers No.
    const int count = model_.JobCount();
    // One job gives "(1 job on NAME)" and twelve give "(12 jobs on NAME)".
    const std::string how = "(" + std::to_string(count) + (count == 1 ? " job" : " jobs") + " on " +
                            session_.LastConnectedName() + ")";
    if (!Ask("Are you sure you want to delete ALL jobs " + how, "Queue Deletion Confirmation",
             PromptButtons::YesNoDefaultNo)) {
        return;
    }
    host_.SetActionInProgress(true);
    // Collected after the answer, so the list follows the model as it is now rather than the count
    // in the question. The names are copied, so the loop below does not depend on the model's
    // records.
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(model_.JobCount()));
    for (const JobEntry& job : model_.Jobs()) {
        names.emplace_back(FieldText(job.record.name));
    }
    for (const std::string& name : names) {
        // refusals are silent: the refresh shows what remains
        Blocking([&] { return session_.DeleteJob(name); });
        if (!session_.SessionExists()) {
            host_.SetActionInProgress(false);
            return;
        }
    }
    // Empties the model even if some deletions were refused; the reload brings those jobs back.
    model_.RemoveAllJobs();
    host_.Refresh();
    // Lowered after the reload, which keeps the auto-refresh out until the queue is loaded again.
    host_.SetActionInProgress(false);
}

void QueueActions::OnProperties() {
    if (session_.ReadOnly() != 0) {
        return;
    }
    // No question comes between this and the use of the indices, so they need no Refind.
    const QueueSelection s = host_.CurrentSelection();
    if (s.kind != kKindServer) {
        return;
    }
    // The item stands for one entry of its job: its server id, not a look-up by name, names
    // the server (two servers' names may differ only in letter case).
    if (s.entry >= 0) {
        host_.OpenServerProperties(
            model_.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId);
    } else {
        host_.OpenServerProperties(std::nullopt);
    }
}
