/*
 * Fetches a log from the manager into a local file, indexes it and prints its rows as text or
 * JSON. A pass loads the queue, finds the job, fetches the log, refreshes the index and writes the
 * rows not yet written. Without --follow one pass is the whole run; with it the session is closed,
 * the command pauses and the next pass begins. Only the index and the flag for the first output
 * live across passes, while indices and names are looked up anew.
 */
#include "log_command.h"

#include "cli/cli_text.h"
#include "cli/row_output.h"
#include "cli/stop_signals.h"
#include "details/log_index.h"
#include "details/log_search.h"

namespace cli {

namespace {
constexpr double kFollowInterval = 3;
}

Outcome LogCommand::Check(const CommandLine& line) const {
    return CheckInterval(line);
}

Outcome LogCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    const std::string& givenJob = context.line.Arguments()[0];
    const std::optional<std::string> givenServer = context.line.Value("server");
    const bool follow = context.line.Has("follow");
    const bool errorsOnly = context.line.Has("errors");
    const double interval = Interval(context.line, kFollowInterval);
    const LogGrammar& grammar = givenServer ? kServerLogGrammar : kJobLogGrammar;

    // Kept outside the loop, because Refresh compares the fetched file with what the index already
    // holds.
    LogIndex index;
    bool told = false; // the first fetch has been written
    for (;;) {
        if (Outcome loaded = link.Load(); loaded.Failed()) {
            // An interruption is the normal way out of --follow, so it becomes status 0; other
            // failures end the command with their own status.
            return follow && loaded.status == kInterrupted ? Outcome::Ok() : loaded;
        }
        QueueModel& model = link.Model();
        const int job = link.FindJob(givenJob);
        if (job < 0) {
            return link.NoJob(givenJob);
        }
        // Copied before the fetch, since a lost connection empties the model that the name lives
        // in.
        const std::string jobName(FieldText(model.Job(job).record.name));
        std::string serverName;
        std::string path;
        if (givenServer) {
            const int server = link.FindServer(*givenServer);
            if (server < 0) {
                return link.NoServer(*givenServer);
            }
            const ServerRecord& record = model.Servers()[static_cast<size_t>(server)];
            serverName = std::string(FieldText(record.name));
            link.Exchange([&] {
                link.Session().FetchServerLog(record.id, path);
                // Exchange stores the request's answer in a variable, so the lambda has to return
                // some value; this one is ignored.
                return 0;
            });
        } else {
            link.Exchange([&] { return link.Session().FetchJobLog(jobName, path); });
        }
        if (!link.Alive()) {
            const Outcome lost = link.Lost();
            return follow && lost.status == kInterrupted ? Outcome::Ok() : lost;
        }
        const LogIndex::Update update =
            path.empty() ? LogIndex::Update{} : index.Refresh(path, grammar);
        // If 120 rows were kept and the index now has 150, rows 120 to 149 are written; a log that
        // was not merely appended to is written from row 0.
        const size_t from = update.appended ? update.kept : 0;
        JsonWriter json;
        std::string text;
        json.BeginObject().Field("name", jobName);
        if (givenServer) {
            json.Field("server", serverName);
        }
        json.Key("available").Bool(update.readable).Key("rows").BeginArray();
        if (!update.readable && !told) {
            text += "Not Available\n";
        }
        DetailRow row;
        size_t written = 0;
        std::vector<int> rows;
        for (size_t r = from; update.readable && r < index.RowCount(); ++r) {
            rows.push_back(static_cast<int>(r));
        }
        // the lines read in large pieces, not with a read each
        ForEachLogRow(index, rows, [&](int, std::string_view line) {
            // The error test comes first, so under --errors other lines are not parsed at all.
            // Rows dropped here do not count as written, and a later fetch with only such rows
            // prints nothing.
            if ((errorsOnly && !LogLineIsError(grammar, line)) || !grammar.row(line, row)) {
                return;
            }
            // only the form that is written: a log may run to millions of rows
            if (context.json) {
                WriteRowJson(json, row);
            } else {
                AppendRowText(text, row);
            }
            ++written;
        });
        json.EndArray().EndObject();
        // following, a fetch that brought nothing writes nothing
        if (!told || written > 0) {
            context.Print(context.json ? json.Take() : text);
        }
        told = true;
        if (!follow) {
            return Outcome::Ok();
        }
        // Closed before the pause so the manager is free meanwhile; the next Load opens a new
        // session.
        link.Close();
        if (!StopSignals::Pause(interval)) {
            return Outcome::Ok();
        }
    }
}

} // namespace cli
