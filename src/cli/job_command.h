#pragma once
// `job NAME`: the job's summary, the rows of the window's "Job Summary" tab.

#include "cli/command.h"

namespace cli {

class JobCommand : public Command {
  public:
    const char* Name() const override { return "job"; }
    const char* Synopsis() const override { return "NAME"; }
    const char* Summary() const override {
        return "The rows of the job's summary as the window shows them (its estimate, frames, "
               "outputs and statistics): a heading alone on its line, a property as its label, "
               "a tab and its value. Times are written 2026-12-21 04:03:00.";
    }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
