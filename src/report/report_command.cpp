/*
 * Runs one report from the operator's choices to the finished file. RunReportCommand fills the
 * dialog from the stored settings, takes the answers into a ReportRequest, asks before overwriting
 * and passes the request to WriteReportFile, which fetches the log, has the report written and
 * shows a box on failure. The model can change while the dialog is open or the log is fetched, so
 * the job is looked up by name again and no index is kept across either.
 */
#include "report_command.h"

#include "net/manager_session.h"
#include "platform/prompter.h"
#include "report/report_dlg.h"
#include "report/report_paths.h"
#include "report/report_writer.h"
#include "settings/settings.h"

#include <filesystem>

std::optional<std::string> RunReportCommand(ManagerSession& session, QueueModel& model,
                                            Prompter& prompter, const std::string& settingsPath,
                                            std::string jobName,
                                            std::optional<std::string> serverName,
                                            const std::function<void(bool)>& setWaitCursor,
                                            QWidget* parent) {
    if (model.FindJobByName(jobName) < 0) {
        return std::nullopt;
    }
    const ReportSettings stored = ReadReportSettings(settingsPath);
    ReportRequest request;
    {
        // a refresh may run while the dialog is open; nothing below holds on to the model
        CReportDlg dialog(prompter, stored.defaultPath, parent);
        dialog.SetOutputFile(JoinReportPath(stored.defaultPath, ReportFileName(jobName)));
        dialog.SetChoices(stored.choices);
        if (dialog.exec() != QDialog::Accepted) {
            // Cancel leaves before SaveReportSettings, so edits made in the dialog are dropped.
            return std::nullopt;
        }
        request.outputPath = dialog.OutputFile();
        request.choices = dialog.Choices();
    }
    // Moved only now, as the file name offered in the dialog was made from it above.
    request.jobName = std::move(jobName);
    request.serverFilter = std::move(serverName);

    std::error_code ec;
    bool write = true;
    // With `ec`, a check that fails counts as no file: nothing is asked, and the write itself
    // meets the problem.
    if (!request.outputPath.empty() && std::filesystem::exists(request.outputPath, ec)) {
        write = prompter.Message("Confirm overwriting " + request.outputPath + "?",
                                 "File Overwrite Warning", MessageIcon::Question,
                                 PromptButtons::YesNo) == PromptAnswer::Yes;
    }
    // A declined overwrite skips the fetch as well as the writing.
    const bool written = write && WriteReportFile(session, model, prompter, request, setWaitCursor);
    // the choices are kept whether or not the report was written
    SaveReportSettings(settingsPath,
                       ReportSettings{request.choices, ReportFolder(request.outputPath)});
    if (!written) {
        return std::nullopt;
    }
    const std::filesystem::path where = std::filesystem::absolute(request.outputPath, ec);
    // A relative path is resolved against the current directory; when that fails, the path is
    // returned as it was given.
    return ec ? request.outputPath : where.string();
}

bool WriteReportFile(ManagerSession& session, QueueModel& model, Prompter& prompter,
                     const ReportRequest& request, const std::function<void(bool)>& setWaitCursor) {
    if (request.outputPath.empty()) {
        return false;
    }
    const int job = model.FindJobByName(request.jobName);
    if (job < 0) {
        return false;
    }
    // a failed fetch closes the session and empties the model: keep what the header needs
    const JobRecord record = model.Job(job).record;
    // Switched on after the early returns, so they cannot leave it showing.
    setWaitCursor(true);
    std::string logPath;
    session.FetchJobLog(request.jobName, logPath);
    // The earlier index may be stale after the fetch, so the job is searched for again. The report
    // is attempted even when the job is gone.
    if (const int again = model.FindJobByName(request.jobName); again >= 0) {
        model.SetJobLogPath(again, logPath);
    }
    const ReportResult result =
        WriteReport(logPath, request.outputPath, record, request.choices, request.serverFilter);
    switch (result) {
    case ReportResult::Written:
        break;
    case ReportResult::LogUnreadable:
        prompter.Message("Error Reading Log File", "Report Error", MessageIcon::Error,
                         PromptButtons::Ok);
        break;
    case ReportResult::OutputUncreatable:
    case ReportResult::OutputUnwritable: // what was written of it is gone again
        prompter.Message("Error Creating Report File", "Report Error", MessageIcon::Error,
                         PromptButtons::Ok);
        break;
    }
    setWaitCursor(false);
    return result == ReportResult::Written;
}
