/*
 * Runs the six queue-changing commands from one class, with the kind given at construction
 * choosing the texts, the options and the handler. Run loads the queue, turns the names typed into
 * the model's own names and passes them to the handler of that kind. Activate, deactivate, delete,
 * retry and unassign act through LineActions, while Order sends its list on the session itself and
 * reloads afterwards. A handler that gets past its early exits looks the jobs up again in the
 * reloaded model, prints the result and only then returns a refusal, so the output is there even
 * when the outcome is a failure.
 */
#include "control_command.h"

#include "cli/cli_actions_host.h"
#include "cli/cli_prompter.h"
#include "cli/json_writer.h"
#include "control/queue_actions.h"
#include "details/job_overview.h"

#include <set>

namespace cli {

const char* ControlCommand::Name() const {
    switch (kind_) {
    case ControlKind::Activate:
        return "activate";
    case ControlKind::Deactivate:
        return "deactivate";
    case ControlKind::Delete:
        return "delete";
    case ControlKind::Retry:
        return "retry";
    case ControlKind::Unassign:
        return "unassign";
    // Order leaves the switch and takes the return below it, so each path returns a string. With
    // no default label, a compiler that checks enum switches can point out a kind added later.
    case ControlKind::Order:
        break;
    }
    return "order";
}

const char* ControlCommand::Synopsis() const {
    switch (kind_) {
    case ControlKind::Delete:
        return "NAME... [--yes]";
    case ControlKind::Unassign:
        return "NAME SERVER";
    // The kinds that take just a list of job names share this text. A new kind with other
    // arguments needs its own case, or it falls in here unnoticed.
    default:
        return "NAME...";
    }
}

const char* ControlCommand::Summary() const {
    switch (kind_) {
    case ControlKind::Activate:
        return "Activates the inactive jobs named (a job already active is left so), then writes "
               "each job's name and state, a tab apart. A complete job cannot be activated.";
    case ControlKind::Deactivate:
        return "Deactivates the active jobs named (a job already inactive is left so), then "
               "writes each job's name and state, a tab apart. A complete job cannot be "
               "deactivated.";
    case ControlKind::Delete:
        return "Deletes the jobs named from the queue. On a terminal it asks first, as the "
               "window does; without a terminal to answer on it deletes only with --yes.";
    case ControlKind::Retry:
        return "Puts the failed servers (failed rendering, failed connection) of each job named "
               "back to work, then writes each job's name and how many it put back, a tab "
               "apart.";
    case ControlKind::Unassign:
        return "Takes the server off the job: it is then \"Excluded from Job\". A server "
               "already excluded is left so.";
    case ControlKind::Order:
        break;
    }
    return "Puts the jobs named first in the queue, in the order given, and the others after "
           "them as they stand; then writes the queue's order, a position and a name a line.";
}

std::vector<Option> ControlCommand::Options() const {
    // The option's name has to stay the one Delete looks up with Has("yes").
    if (kind_ == ControlKind::Delete) {
        return {{"yes", 'y', nullptr, "delete without asking"}};
    }
    return {};
}

// Finds a repeated name from the command line alone, with no queue needed. For `order A B A` the
// third insert returns false and the command ends with kUsage. Order adds one job id per name, so
// a repeat let through would put the same id in the list twice.
Outcome ControlCommand::Check(const CommandLine& line) const {
    if (kind_ == ControlKind::Order) {
        std::set<std::string> seen;
        for (const std::string& name : line.Arguments()) {
            if (!seen.insert(name).second) {
                return {kUsage, "order names the job " + name +
                                    " twice; name each job once, in the order wanted"};
            }
        }
    }
    return Outcome::Ok();
}

namespace {

// The jobs named, as the model holds their names; the first one missing fails the lot.
Outcome FindJobs(ManagerLink& link, const std::vector<std::string>& given,
                 std::vector<std::string>& names) {
    for (const std::string& g : given) {
        const int job = link.FindJob(g);
        if (job < 0) {
            return link.NoJob(g);
        }
        // Stored as a string of its own, so the name outlives the reload that follows a change.
        // The handlers find the jobs again by these names, not by index.
        names.emplace_back(FieldText(link.Model().Job(job).record.name));
    }
    return Outcome::Ok();
}

// Activation is never confirmed and deletion only on request; the other preferences keep their
// defaults.
Preferences Confirming(bool deletion) {
    Preferences p;
    p.confirmActivation = false;
    p.confirmDeletion = deletion;
    return p;
}

// The window's queue actions with the command line as their window. `ask`: a deletion is
// asked about on the terminal; nothing else is ever asked (the command line is the answer).
struct LineActions {
    // `ask` goes both to the prompter and, through Confirming, to the preferences, so the two
    // agree on whether a deletion is asked about.
    explicit LineActions(ManagerLink& manager, bool ask = false)
        : link(manager), prompter(ask), host(manager), preferences(Confirming(ask)),
          actions(manager.Session(), manager.Model(), prompter, host, preferences) {}

    // What ends every change: a connection lost under it, or the reload after it failing.
    std::optional<Outcome> Ended() const {
        // The lost link is tested first, so it is reported as such and not as a failed refresh.
        if (!link.Alive()) {
            return link.Lost();
        }
        // The refresh outcome is read only if a refresh took place.
        if (host.Refreshed() && host.RefreshOutcome().Failed()) {
            return host.RefreshOutcome();
        }
        // An empty result means only that link and reload held. It does not say that the manager
        // made the change, so the callers check that for themselves.
        return std::nullopt;
    }

    // Members are initialised in the order declared here, whatever the constructor's list says.
    // `actions` is built from the four above it and has to stay last.
    ManagerLink& link;
    CliPrompter prompter;
    CliActionsHost host;
    const Preferences preferences;
    QueueActions actions;
};

} // namespace

Outcome ControlCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    const std::vector<std::string>& given = context.line.Arguments();
    std::vector<std::string> jobs;
    // Only the first argument of unassign is a job: for `unassign shotA node7` this holds just
    // shotA, and Unassign reads node7 from the arguments itself. Reading given[0] relies on
    // MinArguments asking for two.
    const std::vector<std::string> named =
        kind_ == ControlKind::Unassign ? std::vector<std::string>{given[0]} : given;
    if (Outcome found = FindJobs(link, named, jobs); found.Failed()) {
        return found;
    }
    switch (kind_) {
    case ControlKind::Activate:
    case ControlKind::Deactivate:
        return SetStates(context, jobs);
    case ControlKind::Delete:
        return Delete(context, jobs);
    case ControlKind::Retry:
        return Retry(context, jobs);
    case ControlKind::Unassign:
        return Unassign(context, jobs[0]);
    case ControlKind::Order:
        break;
    }
    return Order(context, jobs);
}

// Works in three passes: check all the jobs, send those whose state differs from the one wanted,
// then report on all of them from the model.
Outcome ControlCommand::SetStates(CommandContext& context, const std::vector<std::string>& jobs) {
    ManagerLink& link = context.link;
    QueueModel& model = link.Model();
    const bool activate = kind_ == ControlKind::Activate;
    const uint16_t wanted = activate ? kJobActive : kJobInactive;
    std::vector<std::string> targets;
    for (const std::string& name : jobs) {
        const QueueSelection s = ResolveSelection(model, kKindJob, name, {});
        // This loop ends before anything is sent, so one complete job in the list refuses the
        // command with the others untouched.
        if (!CanActivateDeactivate(model, s, 0)) {
            return {kNotSo, "job " + name + " is " + JobStateText(model.Job(s.job).record.state) +
                                "; only an active or an inactive job can be " +
                                (activate ? "activated" : "deactivated")};
        }
        // ActivateDeactivateJobs is given names but no wanted state, so jobs already in that state
        // are held back here. With A active and B inactive, `activate A B` passes on only B.
        if (model.Job(s.job).record.state != wanted) {
            targets.push_back(name);
        }
    }
    // With nothing to change no request is made, and the report below rests on the load done in
    // Run.
    if (!targets.empty()) {
        LineActions run(link);
        run.actions.ActivateDeactivateJobs(targets);
        if (auto ended = run.Ended()) {
            return *ended;
        }
    }
    JsonWriter json;
    std::string text;
    json.BeginArray();
    Outcome outcome;
    for (const std::string& name : jobs) {
        // Looked up afresh, since an index from before the reload may now belong to another job.
        const int job = model.FindJobByName(name);
        // Returns before Print, so a job that has gone leaves no partial list on the output.
        if (job < 0) {
            return {kNotSo, "job " + name + " is gone from the queue of " + link.Name()};
        }
        const uint16_t state = model.Job(job).record.state;
        const std::string words = JobStateWords(state, CountJobServers(model, job));
        json.BeginObject().Field("name", name).Field("state", words).Field("stateCode", state);
        json.EndObject();
        text += name + '\t' + words + '\n';
        // Keeps the first job left in the wrong state as the outcome, while the loop goes on so
        // that the report covers each job.
        if (state != wanted && !outcome.Failed()) {
            outcome = {kRefused, "the manager " + link.Name() + " left job " + name + " " +
                                     JobStateText(state)};
        }
    }
    json.EndArray();
    context.Print(context.json ? json.Take() : text);
    return outcome;
}

Outcome ControlCommand::Delete(CommandContext& context, const std::vector<std::string>& jobs) {
    ManagerLink& link = context.link;
    const bool yes = context.line.Has("yes");
    // Tested before the actions are set up: with neither --yes nor a terminal there is nobody to
    // answer, and nothing may be sent.
    if (!yes && !CliPrompter::CanAsk()) {
        return {kRefused, "delete asks before it deletes, and standard input is no terminal to "
                          "answer on; give --yes to delete without asking"};
    }
    LineActions run(link, !yes);
    run.actions.DeleteJobs(jobs);
    if (auto ended = run.Ended()) {
        return *ended;
    }
    // Has to come before the report. After a no the jobs are still there, and the loop below would
    // lay that on the manager.
    if (run.prompter.AnsweredNo()) {
        return {kRefused, "nothing deleted: the question was answered no"};
    }
    JsonWriter json;
    std::string text;
    json.BeginArray();
    std::vector<std::string> kept;
    for (const std::string& name : jobs) {
        // A job counts as deleted when the model no longer holds its name, so the result comes
        // from the queue and not from the request.
        const bool deleted = link.Model().FindJobByName(name) < 0;
        json.BeginObject().Field("name", name).Key("deleted").Bool(deleted).EndObject();
        if (deleted) {
            text += name + "\tdeleted\n";
        } else {
            kept.push_back(name);
        }
    }
    json.EndArray();
    context.Print(context.json ? json.Take() : text);
    if (!kept.empty()) {
        // Names the first job kept and counts the rest: with A, B and C kept it reads "did not
        // delete job A and 2 more".
        return {kRefused, "the manager " + link.Name() + " did not delete job " + kept[0] +
                              (kept.size() > 1 ? " and " + std::to_string(kept.size() - 1) + " more"
                                               : std::string())};
    }
    return Outcome::Ok();
}

Outcome ControlCommand::Retry(CommandContext& context, const std::vector<std::string>& jobs) {
    ManagerLink& link = context.link;
    QueueModel& model = link.Model();
    // Counted before the request, because the action reloads the model and the failed states may
    // be gone by then. failed[i] belongs to jobs[i], and the names were found in this same model
    // in Run, so the lookup succeeds.
    std::vector<int> failed;
    for (const std::string& name : jobs) {
        failed.push_back(FailedServerCount(model, model.FindJobByName(name)));
    }
    LineActions run(link);
    run.actions.RetryFailedServers(jobs);
    if (auto ended = run.Ended()) {
        return *ended;
    }
    JsonWriter json;
    std::string text;
    json.BeginArray();
    for (size_t i = 0; i < jobs.size(); ++i) {
        const int job = model.FindJobByName(jobs[i]);
        // A job that left the queue meanwhile is reported as "gone" and the command still
        // succeeds, unlike SetStates, which fails on it. The test also keeps a negative index out
        // of model.Job.
        const std::string words =
            job < 0 ? std::string("gone")
                    : JobStateWords(model.Job(job).record.state, CountJobServers(model, job));
        json.BeginObject()
            .Field("name", jobs[i])
            .Field("retried", failed[i])
            .Field("state", words)
            .EndObject();
        text += jobs[i] + '\t' + std::to_string(failed[i]) + '\t' + words + '\n';
    }
    json.EndArray();
    context.Print(context.json ? json.Take() : text);
    return Outcome::Ok();
}

Outcome ControlCommand::Unassign(CommandContext& context, const std::string& job) {
    ManagerLink& link = context.link;
    QueueModel& model = link.Model();
    const std::string& given = context.line.Arguments()[1];
    const int server = link.FindServer(given);
    if (server < 0) {
        return link.NoServer(given);
    }
    const std::string serverName(FieldText(model.Servers()[static_cast<size_t>(server)].name));
    QueueSelection s = ResolveSelection(model, kKindServer, job, serverName);
    // The manager knows the server, but this job has no entry for it; the answer is the same as
    // for an unknown server.
    if (s.entry < 0) {
        return link.NoServer(given);
    }
    // Resolves the selection again on each call, since a reload can move the job and its entries.
    // It works on `s` itself, so the Select call below gets the refreshed selection. An entry no
    // longer there counts as excluded.
    const auto stateNow = [&] {
        ResolveSelection(model, s);
        return s.entry < 0 ? kExcludedFromJob
                           : model.Job(s.job).entries[static_cast<size_t>(s.entry)].state;
    };
    const bool wasExcluded = stateNow() == kExcludedFromJob;
    // A server already excluded causes no request; the command goes straight to the report and
    // succeeds.
    if (!wasExcluded) {
        // the window always asks; the command line is the operator's answer
        LineActions run(link);
        // OnDelete takes no arguments, so the host must hold the selection before it is called.
        run.host.Select(s);
        run.actions.OnDelete();
        if (auto ended = run.Ended()) {
            return *ended;
        }
        // No refresh here is taken to mean that the change was not made.
        if (!run.host.Refreshed()) {
            return {kRefused, "the manager " + link.Name() + " did not unassign server " +
                                  serverName + " from job " + job};
        }
    }
    const int32_t state = stateNow();
    JsonWriter json;
    json.BeginObject()
        .Field("name", job)
        .Field("server", serverName)
        .Field("assignment", AssignmentStateText(state))
        .Field("assignmentCode", state)
        .EndObject();
    context.Print(context.json
                      ? json.Take()
                      : job + '\t' + serverName + '\t' + AssignmentStateText(state) + '\n');
    if (state != kExcludedFromJob) {
        return {kRefused, "the manager " + link.Name() + " left server " + serverName + " on job " +
                              job + ": " + AssignmentStateText(state)};
    }
    return Outcome::Ok();
}

// Builds the complete id list, not just the part named: with A, B, C, D queued, `order C A` sends
// the ids of C, A, B, D.
Outcome ControlCommand::Order(CommandContext& context, const std::vector<std::string>& jobs) {
    ManagerLink& link = context.link;
    QueueModel& model = link.Model();
    std::vector<int32_t> ids;
    std::set<std::string> named(jobs.begin(), jobs.end());
    for (const std::string& name : jobs) {
        ids.push_back(model.Job(model.FindJobByName(name)).record.jobId);
    }
    for (const JobEntry& job : model.Jobs()) {
        // Both sides are names as FieldText gives them, so a job put in above is not added a
        // second time.
        if (named.count(std::string(FieldText(job.record.name))) == 0) {
            ids.push_back(job.record.jobId);
        }
    }
    const int sent = link.Exchange([&] { return link.Session().SendJobOrder(ids); });
    // Tested before `sent`, so that a dropped connection is not reported as a refusal.
    if (!link.Alive()) {
        return link.Lost();
    }
    if (sent == 0) {
        return {kRefused, "the manager " + link.Name() + " did not take the new order"};
    }
    // This command does not go through the queue actions, so it has to reload the model itself
    // before reporting.
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    JsonWriter json;
    std::string text;
    json.BeginArray();
    // Starts false when fewer jobs remain than were named. The loop cannot notice that, as it
    // visits only the positions that exist: with three named and two left, the third is never
    // compared.
    bool inOrder = model.JobCount() >= static_cast<int>(jobs.size());
    for (int j = 0; j < model.JobCount(); ++j) {
        const std::string_view name = FieldText(model.Job(j).record.name);
        // Only the leading positions, one per job named, are compared; the order of the jobs
        // behind them does not affect the outcome.
        if (j < static_cast<int>(jobs.size()) && name != jobs[static_cast<size_t>(j)]) {
            inOrder = false;
        }
        json.BeginObject().Field("position", j + 1).Field("name", name).EndObject();
        text += std::to_string(j + 1) + '\t' + std::string(name) + '\n';
    }
    json.EndArray();
    context.Print(context.json ? json.Take() : text);
    if (!inOrder) {
        return {kRefused, "the manager " + link.Name() + " did not put the jobs in that order"};
    }
    return Outcome::Ok();
}

} // namespace cli
