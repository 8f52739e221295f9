/*
 * Polls one job until it is complete or, if asked, until one of its servers has failed. A look
 * loads the queue, finds the job by name and tests its state; if the wait goes on, the session is
 * closed before the pause and the next Load opens another. Nothing about the job is carried from
 * one look to the next, so a job removed meanwhile ends the wait with status 1.
 */
#include "wait_command.h"

#include "cli/json_writer.h"
#include "cli/stop_signals.h"
#include "control/queue_selection.h"
#include "details/job_overview.h"

namespace cli {

namespace {
constexpr double kWaitInterval = 5;
}

Outcome WaitCommand::Check(const CommandLine& line) const {
    if (const auto until = line.Value("until");
        until && *until != "complete" && *until != "failed") {
        return {kUsage, "--until is complete or failed, not " + *until};
    }
    return CheckInterval(line);
}

Outcome WaitCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    const std::string& given = context.line.Arguments()[0];
    const bool untilFailed = context.line.Value("until").value_or("complete") == "failed";
    const double interval = Interval(context.line, kWaitInterval);
    for (;;) {
        if (Outcome loaded = link.Load(); loaded.Failed()) {
            return loaded;
        }
        QueueModel& model = link.Model();
        const int job = link.FindJob(given);
        if (job < 0) {
            return {kNotSo, "no job named " + given + " on " + link.Name() +
                                " (any more); `ovra-cli jobs` lists the jobs"};
        }
        // A reference into the model, so it is used only before the link is closed below.
        const JobRecord& record = model.Job(job).record;
        const std::string name(FieldText(record.name));
        const JobServerCounts counts = CountJobServers(model, job);
        const int failed = FailedServerCount(model, job);
        const bool complete = record.state == kJobComplete;
        // Completion ends the wait in both modes. With 2 failed servers in an unfinished job, the
        // default goes on waiting, while --until failed writes the state and returns status 1.
        if (complete || (untilFailed && failed > 0)) {
            const std::string words = JobStateWords(record.state, counts);
            JsonWriter json;
            json.BeginObject()
                .Field("name", name)
                .Field("state", words)
                .Field("stateCode", record.state)
                .Key("complete")
                .Bool(complete)
                .Field("serversFailed", failed)
                .EndObject();
            context.Print(context.json ? json.Take() : name + '\t' + words + '\n');
            // Completion is decided first, so a complete job gives status 0 even if some of its
            // servers failed.
            if (complete) {
                return Outcome::Ok();
            }
            return {kNotSo, "job " + name + " has " + std::to_string(failed) +
                                (failed == 1 ? " failed server" : " failed servers") +
                                "; `ovra-cli retry " + name + "` puts them back to work"};
        }
        link.Close();
        if (!StopSignals::Pause(interval)) {
            // Unlike a followed log, a wait cut short did not reach what it waited for, so it
            // reports the interruption.
            return {kInterrupted, {}};
        }
    }
}

} // namespace cli
