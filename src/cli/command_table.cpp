/*
 * Holds the one list of commands and builds the help texts from it. FindCommand searches the list,
 * CommandOptionsOf gives the parser a command's options through it, and ProgramHelp prints the
 * entries in list order, so a command added in AllCommands is at once found, parsed and listed.
 * Both help texts are assembled as strings and returned, with OptionLines laying out the option
 * names and Wrap breaking the paragraphs; neither needs a session.
 */
#include "command_table.h"

#include "cli/control_command.h"
#include "cli/job_command.h"
#include "cli/jobs_command.h"
#include "cli/log_command.h"
#include "cli/report_file_command.h"
#include "cli/servers_command.h"
#include "cli/wait_command.h"

namespace cli {

const std::vector<std::unique_ptr<Command>>& AllCommands() {
    // Built on the first call and kept until the program ends, which keeps the plain pointers from
    // FindCommand valid. The objects are shared: state that a command stores in itself is still
    // there at the next lookup.
    static const std::vector<std::unique_ptr<Command>> commands = [] {
        std::vector<std::unique_ptr<Command>> all;
        all.push_back(std::make_unique<JobsCommand>());
        all.push_back(std::make_unique<ServersCommand>());
        all.push_back(std::make_unique<JobCommand>());
        all.push_back(std::make_unique<LogCommand>());
        // One class serves six entries, told apart by the kind given to the constructor.
        for (const ControlKind kind :
             {ControlKind::Activate, ControlKind::Deactivate, ControlKind::Delete,
              ControlKind::Retry, ControlKind::Unassign, ControlKind::Order}) {
            all.push_back(std::make_unique<ControlCommand>(kind));
        }
        all.push_back(std::make_unique<ReportFileCommand>());
        all.push_back(std::make_unique<WaitCommand>());
        return all;
    }();
    return commands;
}

// The match is exact, including case, and the first entry wins. Null means no such command; RunCli
// also gets it for the empty name of a line without a command.
Command* FindCommand(std::string_view name) {
    for (const auto& command : AllCommands()) {
        if (name == command->Name()) {
            return command.get();
        }
    }
    return nullptr;
}

// Has the signature of CommandLine::CommandOptions, since RunCli passes it to Parse. `known`
// separates a missing command from one that has no options, as both return an empty list.
std::vector<Option> CommandOptionsOf(std::string_view name, bool& known) {
    const Command* command = FindCommand(name);
    known = command != nullptr;
    return known ? command->Options() : std::vector<Option>{};
}

namespace {

constexpr size_t kWidth = 79;

// `text` broken into lines of at most kWidth characters, each after `indent` blanks; the
// first line goes on from `column` characters already written.
void Wrap(std::string& out, std::string_view text, size_t indent, size_t column) {
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        // Both `column` and `indent` must stay below kWidth, because the subtraction is unsigned
        // and would wrap to a huge room.
        const size_t room = kWidth - (first ? column : indent);
        size_t end = text.size();
        if (end - at > room) {
            // The search includes the position just past the room, since a blank there is dropped:
            // with an indent of 26 the room is 53, and a blank at offset 53 still allows a line of
            // 53 characters. With no blank to break at, the word is kept whole and runs over the
            // width up to the next blank.
            end = text.rfind(' ', at + room);
            if (end == std::string_view::npos || end <= at) {
                end = text.find(' ', at + room);
                end = end == std::string_view::npos ? text.size() : end;
            }
        }
        if (!first) {
            out.append(indent, ' ');
        }
        out.append(text.substr(at, end - at));
        out += '\n';
        at = end;
        // The blanks at the break are skipped, or the next line would start further in than
        // `indent`.
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        first = false;
    }
    // An empty text never enters the loop, yet the line the caller has begun still needs its end.
    if (first) {
        out += '\n';
    }
}

void OptionLines(std::string& out, const std::vector<Option>& options) {
    constexpr size_t kHelpColumn = 26;
    for (const Option& o : options) {
        std::string head = "  ";
        if (o.shortName != 0) {
            head += '-';
            head += o.shortName;
            head += ", ";
        }
        head += "--";
        head += o.name;
        if (o.valueName != nullptr) {
            head += ' ';
            head += o.valueName;
        }
        out += head;
        // Keeps at least two blanks between an option and its help. "  --manager HOST[:PORT]" has
        // 23 characters and gets 3 blanks; a head of 25 or more has its help start on the next
        // line. Either way the text stands at column 26, which is why Wrap is given the same
        // number twice.
        if (head.size() + 2 > kHelpColumn) {
            out += '\n';
            out.append(kHelpColumn, ' ');
        } else {
            out.append(kHelpColumn - head.size(), ' ');
        }
        Wrap(out, o.help, kHelpColumn, kHelpColumn);
    }
}

} // namespace

std::string ProgramHelp() {
    std::string out = "Usage: ovra-cli [OPTIONS] COMMAND [ARGUMENTS]\n\n";
    Wrap(out,
         "Lists, watches and steers the render queue of a network manager from a shell, as the "
         "Ovra Queue Manager window does. Exit status: 0 done, 1 not so (no such job or "
         "server, or a job with a failed server for wait --until failed), 2 the manager cannot "
         "be reached or was lost, 3 refused (a read-only session, a question answered no, the "
         "manager said no), 64 a usage error.",
         0, 0);
    out += "\nOptions:\n";
    OptionLines(out, GlobalOptions());
    out += "\nCommands:\n";
    for (const auto& command : AllCommands()) {
        std::string head = std::string("  ") + command->Name();
        // Looks at the first character to skip an empty synopsis without leaving a trailing blank;
        // Synopsis must therefore not return null.
        if (*command->Synopsis() != 0) {
            head += ' ';
            head += command->Synopsis();
        }
        out += head + '\n';
    }
    out += '\n';
    Wrap(out, "`ovra-cli COMMAND --help` tells what a command does and lists its options.", 0, 0);
    return out;
}

std::string CommandHelp(const Command& command) {
    std::string out = std::string("Usage: ovra-cli [OPTIONS] ") + command.Name();
    if (*command.Synopsis() != 0) {
        out += ' ';
        out += command.Synopsis();
    }
    out += "\n\n";
    Wrap(out, command.Summary(), 0, 0);
    const std::vector<Option> own = command.Options();
    if (!own.empty()) {
        out += "\nOptions:\n";
        OptionLines(out, own);
    }
    // This list is written out by hand, unlike the one in ProgramHelp, which comes from
    // GlobalOptions; a new global option does not appear here by itself.
    out += "\nOptions of every command: --manager, --timeout, --json (`ovra-cli --help`).\n";
    return out;
}

} // namespace cli
