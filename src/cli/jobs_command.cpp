/*
 * Lists the queue as JSON or as tab-separated lines. Run loads the model, copies the jobs, counts
 * their servers and, with --progress, queries the manager once per job. Jobs, counts and progress
 * values sit in parallel vectors that share one index, so none of them may be reordered or
 * filtered alone. Nothing is printed until all queries are done, so a connection lost midway gives
 * no partial list.
 */
#include "jobs_command.h"

#include "cli/cli_text.h"
#include "cli/json_writer.h"
#include "details/job_overview.h"

#include <optional>

namespace cli {

namespace {
// Gives no time when the caller says it is not known or when the year is 0, which marks a time
// never filled in.
std::optional<std::string> TimeOrNone(const SYSTEMTIME& t, bool known) {
    if (!known || t.wYear == 0) {
        return std::nullopt;
    }
    return CliTimeText(t);
}
} // namespace

Outcome JobsCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    QueueModel& model = link.Model();
    // a copy: a query that loses the connection empties the model
    const std::vector<JobEntry> jobs = model.Jobs();
    // Taken before the queries below, from the same model state as the copy, so counts[j] belongs
    // to jobs[j].
    const std::vector<JobServerCounts> counts = CountAllJobServers(model);
    // An empty value means not known: either --progress was not given or the query for that job
    // failed. It is kept apart from 0, which is a real number of frames.
    std::vector<std::optional<int32_t>> processed(jobs.size());
    if (context.line.Has("progress")) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            JobProgress progress{};
            const int ok = link.Exchange([&] {
                return link.Session().GetJobProgress(FieldText(jobs[j].record.name), progress);
            });
            if (!link.Alive()) {
                return link.Lost();
            }
            // A failed query leaves only this job's value empty and the loop goes on; a lost link
            // has already returned above.
            if (ok != 0) {
                processed[j] = progress.framesProcessed;
            }
        }
    }

    if (context.json) {
        JsonWriter json;
        json.BeginArray();
        for (size_t j = 0; j < jobs.size(); ++j) {
            const JobRecord& r = jobs[j].record;
            const JobServerCounts& c = counts[j];
            json.BeginObject()
                .Field("position", static_cast<int64_t>(j + 1))
                .Name("name", FieldText(r.name))
                .Field("jobId", r.jobId)
                .Field("state", JobStateWords(r.state, c))
                .Field("stateCode", r.state);
            json.Field("framesProcessed",
                       processed[j] ? std::optional<int64_t>(*processed[j]) : std::nullopt);
            json.Field("framesTotal", FramesWanted(r));
            json.Field("percent", processed[j]
                                      ? std::optional<int64_t>(ProgressPercent(r, *processed[j]))
                                      : std::nullopt);
            json.Field("serversWorking", c.working)
                .Field("serversFailed", c.failed)
                .Field("serversTotal", c.total)
                .Name("submitter", JobSubmitter(r));
            // The finish time is passed on only for a complete job; for the others the key is
            // still written, with null.
            for (const auto& [key, time] :
                 {std::pair{"submitted", TimeOrNone(r.submitted, true)},
                  std::pair{"started", TimeOrNone(r.started, true)},
                  std::pair{"finished", TimeOrNone(r.finished, r.state == kJobComplete)}}) {
                json.Key(key);
                time ? json.Text(*time) : json.Null();
            }
            json.EndObject();
        }
        json.EndArray();
        context.Print(json.Take());
        return Outcome::Ok();
    }

    std::string text;
    for (size_t j = 0; j < jobs.size(); ++j) {
        const JobRecord& r = jobs[j].record;
        const JobServerCounts& c = counts[j];
        text += std::to_string(j + 1) + '\t';
        text += FieldText(r.name);
        text += '\t' + JobStateWords(r.state, c) + '\t';
        if (processed[j]) {
            text += FramesText(r, *processed[j]) + '\t' +
                    std::to_string(ProgressPercent(r, *processed[j])) + "%\t";
        } else {
            // Keeps the same number of columns when progress is not known: a job that wants 100
            // frames gets "-/100" and then "-" for the percent.
            text += "-/" + std::to_string(FramesWanted(r)) + "\t-\t";
        }
        text += std::to_string(c.working) + '/' + std::to_string(c.failed) + '/' +
                std::to_string(c.total) + '\t';
        text += JobSubmitter(r);
        text += '\n';
    }
    context.Print(text);
    return Outcome::Ok();
}

} // namespace cli
