/*
 * Declares the command that lists the whole queue; its one option decides whether the manager is
 * also queried job by job.
 */
#pragma once
// `jobs`: every job in queue order, as the jobs table shows it.

#include "cli/command.h"

namespace cli {

class JobsCommand : public Command {
  public:
    const char* Name() const override { return "jobs"; }
    const char* Synopsis() const override { return "[--progress]"; }
    const char* Summary() const override {
        return "One line per job in queue order: position, name, state in words (as the jobs "
               "table writes it), frames processed/wanted, percent, servers "
               "working/failed/in all, submitter; fields apart by a tab. The frames and the "
               "percent are known only with --progress.";
    }
    std::vector<Option> Options() const override {
        // Run looks the option up by this name, so the two must stay the same. It costs one
        // exchange per job, which is why the plain listing does without it.
        return {{"progress", 0, nullptr,
                 "ask the manager for each job's progress (GPRG), for its frames and percent"}};
    }
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
