#pragma once
// One sub-command of ovra-cli: what its --help says, what it takes, and what it does over an
// open session.

#include "cli/command_line.h"
#include "cli/manager_link.h"
#include "cli/outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What a command runs with.
struct CommandContext {
    ManagerLink& link;
    const CommandLine& line;
    bool json = false;

    // Standard output, written at once (a watch prints as it goes).
    void Print(std::string_view text) const;
    // One line on standard error, for a failure that does not end the command.
    void Warn(std::string_view text) const;
};

class Command {
  public:
    virtual ~Command() = default;

    virtual const char* Name() const = 0;
    // The arguments and options after the name, as the usage line writes them.
    virtual const char* Synopsis() const = 0;
    // What it does, for --help: a paragraph.
    virtual const char* Summary() const = 0;
    virtual std::vector<Option> Options() const { return {}; }
    // How many arguments it takes; max -1 for any number.
    virtual int MinArguments() const { return 0; }
    virtual int MaxArguments() const { return 0; }
    // Refused in a read-only session, before anything is sent.
    virtual bool Changes() const { return false; }
    // The arguments and options checked before the manager is asked anything.
    virtual Outcome Check(const CommandLine& /*line*/) const { return Outcome::Ok(); }
    // Runs with the session open.
    virtual Outcome Run(CommandContext& context) = 0;
};

} // namespace cli
