#pragma once
// `servers`: every server of the farm with its address and, job by job, what it does there in
// the words of the tree's tool tips.

#include "cli/command.h"

namespace cli {

class ServersCommand : public Command {
  public:
    const char* Name() const override { return "servers"; }
    const char* Synopsis() const override { return ""; }
    const char* Summary() const override {
        return "Each server on a line of its own (name, address), then a line for each job in "
               "queue order (a tab, the job, a tab, the server's state in it in words: a failed "
               "server with the last error its job's log holds, a server busy elsewhere with "
               "that job's name).";
    }
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
