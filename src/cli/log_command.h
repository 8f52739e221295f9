#pragma once
// `log NAME [--server SERVER] [--follow] [--errors]`: the rows of the window's "Log File" tab
// for a job, or for a server with --server; with --follow, what is new every few seconds until
// interrupted.

#include "cli/command.h"

namespace cli {

class LogCommand : public Command {
  public:
    const char* Name() const override { return "log"; }
    const char* Synopsis() const override { return "NAME [--server SERVER] [--follow] [--errors]"; }
    const char* Summary() const override {
        return "The job's log (with --server, the server's) as the window's log tab shows it: "
               "a row a line, its time stamp, a tab and its text; \"Not Available\" when the "
               "manager has no log. --follow fetches what is new every few seconds and writes "
               "its rows as they come, until SIGINT or SIGTERM ends it with status 0; it lets "
               "go of the manager between fetches.";
    }
    std::vector<Option> Options() const override {
        return {{"server", 0, "SERVER", "the server's log, not the job's"},
                {"follow", 'f', nullptr, "keep fetching what is new until interrupted"},
                {"errors", 0, nullptr, "only the error rows (the ERR lines)"},
                {"interval", 0, "SECONDS", "the pause between fetches with --follow (default 3)"}};
    }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    Outcome Check(const CommandLine& line) const override;
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
