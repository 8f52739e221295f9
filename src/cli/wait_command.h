#pragma once
// `wait NAME [--until complete|failed] [--interval S]`: looks at the job every few seconds until
// it is complete (status 0), or, with --until failed, until one of its servers failed (status
// 1), whichever comes first. It lets go of the manager between looks, so it never keeps the
// window from the queue's read-write access.

#include "cli/command.h"

namespace cli {

class WaitCommand : public Command {
  public:
    const char* Name() const override { return "wait"; }
    const char* Synopsis() const override {
        return "NAME [--until complete|failed] [--interval S]";
    }
    const char* Summary() const override {
        return "Waits until the job is complete, then writes its name and state and ends with "
               "status 0. With --until failed it also ends, with status 1, as soon as a server "
               "of the job failed. A connection lost (or a manager that cannot be reached at a "
               "look) ends it with status 2, a job gone from the queue with 1.";
    }
    std::vector<Option> Options() const override {
        return {{"until", 0, "complete|failed",
                 "complete: until the job completes (the default); failed: also until a server "
                 "of it failed"},
                {"interval", 0, "S", "seconds between looks (default 5)"}};
    }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    Outcome Check(const CommandLine& line) const override;
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
