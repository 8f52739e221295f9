#pragma once
// Every sub-command of ovra-cli, in the order --help lists them, and the help texts.

#include "cli/command.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

const std::vector<std::unique_ptr<Command>>& AllCommands();
// The command of that name, or null.
Command* FindCommand(std::string_view name);
// The options of the command named (CommandLine::Parse's look-up).
std::vector<Option> CommandOptionsOf(std::string_view name, bool& known);

// `ovra-cli --help` and `ovra-cli COMMAND --help`.
std::string ProgramHelp();
std::string CommandHelp(const Command& command);

} // namespace cli
