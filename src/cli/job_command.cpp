/*
 * Loads the queue, finds the one job named, asks the manager for its progress and turns record and
 * replies into rows, written as JSON or as text. Both forms come from the same row list, so they
 * carry the same content in the same order.
 */
#include "job_command.h"

#include "cli/cli_text.h"
#include "cli/row_output.h"

namespace cli {

Outcome JobCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    const std::string& given = context.line.Arguments()[0];
    QueueModel& model = link.Model();
    const int job = link.FindJob(given);
    if (job < 0) {
        return link.NoJob(given);
    }
    // a copy: a query that loses the connection empties the model
    const JobRecord record = model.Job(job).record;
    const std::string name(FieldText(record.name));
    // the summary tab's two questions: the estimate's, only when the job wants one, then the
    // statistics'
    const bool wantEstimate = JobWantsEstimate(record, model.GetJobServerSummary(job));
    JobProgress estimate{};
    JobProgress progress{};
    // Both queries share one exchange, and the second is skipped if the first lost the link. The
    // exchange's result is not used: only a lost link ends the command, and otherwise the rows are
    // built from the two structures, which start zeroed.
    link.Exchange([&] {
        if (wantEstimate) {
            link.Session().GetJobProgress(name, estimate);
        }
        return link.Alive() && link.Session().GetJobProgress(name, progress) != 0;
    });
    if (!link.Alive()) {
        return link.Lost();
    }
    const DetailRows rows =
        JobSummaryRows(record, wantEstimate ? &estimate : nullptr, progress, CliTimeText);

    if (context.json) {
        JsonWriter json;
        json.BeginObject().Name("name", name).Key("rows").BeginArray();
        for (const DetailRow& row : rows) {
            WriteRowJson(json, row);
        }
        json.EndArray().EndObject();
        context.Print(json.Take());
        return Outcome::Ok();
    }
    std::string text;
    for (const DetailRow& row : rows) {
        AppendRowText(text, row);
    }
    context.Print(text);
    return Outcome::Ok();
}

} // namespace cli
