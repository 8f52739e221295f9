#pragma once
// What ovra-cli was asked: the options of every command (--manager, --timeout, --json, --help,
// --version), written anywhere on the line, the command, its own options after it, and its
// arguments. Options take their value as the next word or after "=" (--timeout=3); "--" ends
// the options, so a job named "-x" can be named.

#include "cli/outcome.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Option {
    const char* name;      // "server": written --server
    char shortName;        // 'o' for -o, or 0
    const char* valueName; // "SERVER", or null for a switch
    const char* help;
};

// The options of every command.
const std::vector<Option>& GlobalOptions();

class CommandLine {
  public:
    // Takes the words after the program's name. `commandOptions` gives the options of the
    // command named on the line (none when there is no such command).
    using CommandOptions = std::vector<Option> (*)(std::string_view command, bool& known);
    Outcome Parse(const std::vector<std::string>& words, CommandOptions commandOptions);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    bool Has(std::string_view option) const { return switches_.count(std::string(option)) > 0; }
    std::optional<std::string> Value(std::string_view option) const;

  private:
    std::string command_;
    std::vector<std::string> arguments_;
    std::set<std::string> switches_;
    std::map<std::string, std::string> values_;
};

// A number of seconds as an option gives it: a decimal number from `least` up to a day.
std::optional<double> ParseSeconds(std::string_view text, double least);

// --interval, the pause of a command that looks again and again (log --follow, wait): seconds
// from 0.1 up to a day. CheckInterval refuses any other value before the manager is asked;
// Interval gives it, or `byDefault` when the line gives none.
Outcome CheckInterval(const CommandLine& line);
double Interval(const CommandLine& line, double byDefault);

} // namespace cli
