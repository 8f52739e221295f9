#pragma once
// The commands that change the queue on the manager: activate or deactivate a job, put a
// server back to work, unassign a server, delete a job or the whole queue. They ask what the
// preferences say to ask, send one control command per item, change the model to match and
// have the queue reloaded. Plain code over the session, the model and a narrow host, so every
// flow is tested against a scripted manager without a window.
//
// Each question runs a nested event loop in which the auto-refresh can rebuild the model, so
// after every answer the job and the entry are found again by name; and every request can lose
// the connection, which closes the session: after each one the flow checks the session and
// stops.

#include "control/queue_selection.h"
#include "net/manager_session.h"
#include "platform/prompter.h"
#include "settings/settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ActionsHost {
  public:
    virtual ~ActionsHost() = default;
    // What the tree's selected item stands for now.
    virtual QueueSelection CurrentSelection() = 0;
    // Keeps the auto-refresh out of a deletion while its question is up.
    virtual void SetActionInProgress(bool on) = 0;
    // Every control command blocks on the manager's answer, under the wait cursor.
    virtual void SetWaitCursor(bool wait) = 0;
    // Reloads the queue and puts the tree and the details back (OnRefresh).
    virtual void Refresh() = 0;
    // After a job deletion: one refresh 5 seconds from now, then the configured rate.
    virtual void ArmPostDeletionRefresh() = 0;
    // Opens the server's properties (the weekly schedule editor) for that server id.
    // nullopt when the server is gone from the table: the editor shows an all-zero week and
    // sends nothing.
    virtual void OpenServerProperties(std::optional<uint32_t> serverId) = 0;
};

class QueueActions {
  public:
    QueueActions(ManagerSession& session, QueueModel& model, Prompter& prompter, ActionsHost& host,
                 const Preferences& preferences);

    void OnActivateDeactivate();
    void OnDelete();
    void OnDeleteEntireQueue();
    void OnProperties();

    // --- on many jobs at once (the jobs table's selection), named as the manager sent them ---
    // One job goes the single job's way. Several: one question naming the count and the first
    // names, under the same preference and caption as a single job's, then each job's request
    // as the single action sends it (a job gone from the model meanwhile is skipped), then one
    // refresh. The first job decides the direction: an active one deactivates every active job,
    // any other activates every job that is not active.
    void ActivateDeactivateJobs(const std::vector<std::string>& jobs);
    // Deleting several asks with No as the default; one post-deletion refresh at the end.
    void DeleteJobs(const std::vector<std::string>& jobs);
    // Puts every failed server (states 12 and 17) of the jobs back to work: one question with
    // "Activation Confirmation" (under Confirm Activation, Yes by default), UPSV for each, one
    // refresh.
    void RetryFailedServers(const std::vector<std::string>& jobs);

  private:
    bool Ask(std::string_view text, std::string_view caption,
             PromptButtons buttons = PromptButtons::YesNo);
    // Runs one exchange with the manager under the wait cursor and answers what it answered.
    template <typename Exchange>
    auto Blocking(Exchange&& exchange);
    // The selection found again after a question; false when its job or entry is gone.
    bool Refind(QueueSelection& s) const;
    void ActivateJob(QueueSelection s);
    void ActivateServer(QueueSelection s);
    void DeleteJob(QueueSelection s);
    void UnassignServer(QueueSelection s);

    ManagerSession& session_;
    QueueModel& model_;
    Prompter& prompter_;
    ActionsHost& host_;
    const Preferences& preferences_;
};
