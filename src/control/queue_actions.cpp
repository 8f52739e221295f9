#include "queue_actions.h"

#include <string>
#include <vector>

QueueActions::QueueActions(ManagerSession& session, QueueModel& model, Prompter& prompter,
                           ActionsHost& host, const Preferences& preferences)
    : session_(session), model_(model), prompter_(prompter), host_(host),
      preferences_(preferences) {}

bool QueueActions::Ask(std::string_view text, std::string_view caption) {
    return prompter_.Message(text, caption, MessageIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

template <typename Exchange>
auto QueueActions::Blocking(Exchange&& exchange) {
    host_.SetWaitCursor(true);
    const auto answer = exchange();
    host_.SetWaitCursor(false);
    return answer;
}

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
    const uint32_t server = model_.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId;
    const int32_t unassigned = Blocking([&] { return session_.UnassignServer(s.jobName, server); });
    if (!session_.SessionExists() || unassigned == 0) {
        return; // a refusal is silent
    }
    model_.SetEntryState(s.job, s.entry, kExcludedFromJob);
    host_.Refresh();
}

void QueueActions::OnDeleteEntireQueue() {
    if (session_.ReadOnly() != 0 ||
        !Ask("Are you sure you want to delete ALL jobs ", "Queue Deletion Confirmation")) {
        return;
    }
    host_.SetActionInProgress(true);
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
    model_.RemoveAllJobs();
    host_.Refresh();
    host_.SetActionInProgress(false);
}

void QueueActions::OnProperties() {
    if (session_.ReadOnly() != 0) {
        return;
    }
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
