#pragma once
// The Report command: the choices read from the settings, the dialog, the overwrite question,
// the log brought up to date and the report written from it, the choices stored again.

#include "settings/settings.h"

#include <functional>
#include <optional>
#include <string>

class ManagerSession;
class Prompter;
class QueueModel;
class QWidget;

// What the command hands to WriteReportFile once the dialog has closed.
struct ReportRequest {
    std::string jobName; // the job is found again by it: a refresh may have run meanwhile
    std::optional<std::string> serverFilter; // a server under the job was chosen: its lines only
    std::string outputPath;                  // as confirmed in the dialog
    ReportChoices choices;
};

// The command for the job named `jobName`, or for the server `serverName` under it. Silent
// when the model holds no such job. `setWaitCursor` shows (true) and takes back (false) the
// wait cursor around the exchange with the manager; boxes and dialogs belong to `prompter`,
// the report dialog to `parent`. Returns where the report was written, as an absolute path
// (the typed path itself when it was absolute), so the caller can tell the operator; none when
// no report was written: Cancel, an empty path, a declined overwrite, a job gone, a failure.
std::optional<std::string> RunReportCommand(ManagerSession& session, QueueModel& model,
                                            Prompter& prompter, const std::string& settingsPath,
                                            std::string jobName,
                                            std::optional<std::string> serverName,
                                            const std::function<void(bool)>& setWaitCursor,
                                            QWidget* parent);

// Fetches the job's log (whatever comes of it: the report is built from what the cache holds)
// and writes the report, telling the operator when the log cannot be read or the report not
// created or not written whole. Nothing happens for an empty output path or a job no longer in
// the model. true when the report was written.
bool WriteReportFile(ManagerSession& session, QueueModel& model, Prompter& prompter,
                     const ReportRequest& request, const std::function<void(bool)>& setWaitCursor);
