/*
 * Lists the farm's servers and, under each, the jobs that have an entry for it. It works in two
 * phases: first the failure reasons are read from job logs over the link, then the listing is
 * built from the model and those reasons. The output is gathered whole and printed once at the
 * end, so a connection lost in the first phase leaves no partial listing.
 */
#include "servers_command.h"

#include "cli/cli_text.h"
#include "cli/json_writer.h"
#include "control/queue_selection.h"
#include "details/failure_reasons.h"
#include "details/job_overview.h"

namespace cli {

Outcome ServersCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    QueueModel& model = link.Model();
    // The words of a failed server name its last error: the logs of the jobs that have one
    // are read first, as a tool tip reads them.
    FailureReasons reasons(model);
    for (int j = 0; j < model.JobCount(); ++j) {
        // A log is read only for an active job with a failed server, which spares a fetch for the
        // rest.
        if (model.Job(j).record.state == kJobActive && FailedServerCount(model, j) > 0) {
            const bool kept =
                link.Exchange([&] { return reasons.Refresh(link.Session(), model, j); });
            if (!kept) {
                return link.Lost();
            }
        }
    }

    JsonWriter json;
    std::string text;
    if (context.json) {
        json.BeginArray();
    }
    for (const ServerRecord& server : model.Servers()) {
        const std::string_view name = FieldText(server.name);
        const std::string address = DottedAddress(server.id);
        if (context.json) {
            json.BeginObject().Name("name", name).Field("address", address).Field("id", server.id);
            json.Key("jobs").BeginArray();
        } else {
            text.append(name).append("\t").append(address).append("\n");
        }
        for (int j = 0; j < model.JobCount(); ++j) {
            const int e = model.FindJobServerEntry(j, server.id);
            // No entry means the job does not involve this server, and it is left out. A server
            // without any entry still gets its own line, or an empty "jobs" array in JSON.
            if (e < 0) {
                continue;
            }
            const std::string_view job = FieldText(model.Job(j).record.name);
            const int32_t state = model.Job(j).entries[static_cast<size_t>(e)].state;
            // The reasons gathered above are passed in so that a failed server's words can include
            // its last error.
            const std::string words = ServerTipText(model, j, e, &reasons);
            if (context.json) {
                json.BeginObject()
                    .Name("job", job)
                    .Field("state", words)
                    .Field("assignment", AssignmentStateText(state))
                    .Field("assignmentCode", state)
                    .EndObject();
            } else {
                text.append("\t").append(job).append("\t").append(words).append("\n");
            }
        }
        if (context.json) {
            json.EndArray().EndObject();
        }
    }
    if (context.json) {
        json.EndArray();
        context.Print(json.Take());
    } else {
        context.Print(text);
    }
    return Outcome::Ok();
}

} // namespace cli
