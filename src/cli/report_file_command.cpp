/*
 * Writes a report file for one job from the log the manager holds. Run loads the queue, resolves
 * the job and the optional server, fetches the log to a local file and hands its path to
 * WriteReport with the chosen layout. Names are resolved before the fetch, so a mistyped one ends
 * the command before any file is written. Check has to pass first, because Run uses the output
 * option without testing it.
 */
#include "report_file_command.h"

#include "cli/json_writer.h"
#include "report/report_writer.h"

namespace cli {

namespace {

int Delimiter(std::string_view layout) {
    return layout == "comma"   ? kReportDelimiterComma
           : layout == "space" ? kReportDelimiterSpace
                               : kReportDelimiterTab;
}

} // namespace

Outcome ReportFileCommand::Check(const CommandLine& line) const {
    const std::optional<std::string> output = line.Value("output");
    // An empty name is refused like a missing option, so Run can dereference the value.
    if (!output || output->empty()) {
        return {kUsage, "report needs the file to write: -o FILE"};
    }
    if (const auto layout = line.Value("layout");
        layout && *layout != "tab" && *layout != "comma" && *layout != "space") {
        return {kUsage, "--layout is tab, comma or space, not " + *layout};
    }
    return Outcome::Ok();
}

Outcome ReportFileCommand::Run(CommandContext& context) {
    ManagerLink& link = context.link;
    if (Outcome loaded = link.Load(); loaded.Failed()) {
        return loaded;
    }
    const std::string& given = context.line.Arguments()[0];
    const int job = link.FindJob(given);
    if (job < 0) {
        return link.NoJob(given);
    }
    QueueModel& model = link.Model();
    // a copy: the fetch may lose the connection, which empties the model
    const JobRecord record = model.Job(job).record;
    const std::string name(FieldText(record.name));
    std::optional<std::string> serverFilter;
    if (const auto server = context.line.Value("server")) {
        const int s = link.FindServer(*server);
        if (s < 0) {
            return link.NoServer(*server);
        }
        // The manager's own spelling of the name is kept, not the operator's, which FindServer may
        // have matched by its displayed form.
        serverFilter = std::string(FieldText(model.Servers()[static_cast<size_t>(s)].name));
    }
    std::string logPath;
    link.Exchange([&] { return link.Session().FetchJobLog(name, logPath); });
    // The answer of the fetch is not used; a session that is gone is what marks it as lost.
    if (!link.Alive()) {
        return link.Lost();
    }
    ReportChoices choices;
    choices.headerType = context.line.Has("short") ? 1 : kReportHeaderLong;
    choices.delimiter = Delimiter(context.line.Value("layout").value_or("tab"));
    choices.useQuotes = context.line.Has("quotes");
    const std::string output = *context.line.Value("output");
    // Only Written goes on to the output below; the other results return status 1 with a message
    // of their own.
    switch (WriteReport(logPath, output, record, choices, serverFilter)) {
    case ReportResult::Written:
        break;
    case ReportResult::LogUnreadable:
        return {kNotSo, "the log of job " + name +
                            " could not be read (Error Reading Log File); "
                            "the manager has none for it yet"};
    case ReportResult::OutputUncreatable:
        return {kNotSo, "cannot create " + output +
                            " (Error Creating Report File); check that its folder exists and "
                            "may be written"};
    case ReportResult::OutputUnwritable:
        return {kNotSo, "could not write all of " + output +
                            " (a full disk?); nothing was left "
                            "of it"};
    }
    // Success is silent in text form. The JSON object has a "server" field only when the report
    // was limited to one.
    if (context.json) {
        JsonWriter json;
        json.BeginObject().Field("name", name).Key("output").Text(output);
        if (serverFilter) {
            json.Field("server", *serverFilter);
        }
        json.EndObject();
        context.Print(json.Take());
    }
    return Outcome::Ok();
}

} // namespace cli
