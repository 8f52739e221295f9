/*
 * Takes one command line to its exit status in a fixed order: parsing, help and version, the
 * argument count and the command's own check, the timeout, the manager's name, then the session
 * and the command. A usage error found on the way ends the run before a session is opened. A
 * failed step hands its Outcome to Report, which prints the message and gives back the status that
 * RunCli returns.
 */
#include "cli_main.h"

#include "cli/command_table.h"
#include "cli/manager_link.h"
#include "cli/stop_signals.h"
#include "net/manager_address.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cli {

namespace {

// The window's settings file in the folder ovra-cli runs in: where the window, started from
// there, keeps the manager it last connected to and the port.
std::string WindowSettingsFile() {
    // With an error_code, current_path reports a failure instead of throwing; "." then stands in
    // for the folder.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return SettingsFilePath(error ? std::string(".") : here.string(), "ovra-queue-manager");
}

int Report(const Outcome& outcome) {
    if (!outcome.message.empty()) {
        std::fprintf(stderr, "ovra-cli: %s\n", outcome.message.c_str());
    }
    return outcome.status;
}

} // namespace

int RunCli(const std::vector<std::string>& words, const char* version) {
    CommandLine line;
    if (Outcome parsed = line.Parse(words, CommandOptionsOf); parsed.Failed()) {
        return Report(parsed);
    }
    Command* command = FindCommand(line.Command());
    // Help comes before the test for a missing command, so `ovra-cli --help` works alone. Parse
    // has already refused unknown names, so a null command here means that none was given.
    if (line.Has("help")) {
        const std::string help = command != nullptr ? CommandHelp(*command) : ProgramHelp();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return kSuccess;
    }
    if (line.Has("version")) {
        std::printf("ovra-cli %s\n", version);
        return kSuccess;
    }
    if (command == nullptr) {
        return Report({kUsage, "no command given; `ovra-cli --help` lists the commands"});
    }
    const int count = static_cast<int>(line.Arguments().size());
    // A negative maximum sets no upper limit: with a minimum of 1 and a maximum of -1, three
    // arguments pass and none is refused.
    if (count < command->MinArguments() ||
        (command->MaxArguments() >= 0 && count > command->MaxArguments())) {
        return Report({kUsage, std::string("usage: ovra-cli ") + command->Name() + " " +
                                   command->Synopsis() + "; `ovra-cli " + command->Name() +
                                   " --help` tells more"});
    }
    if (Outcome checked = command->Check(line); checked.Failed()) {
        return Report(checked);
    }
    double timeout = 0;
    if (const auto given = line.Value("timeout")) {
        // An accepted value is at least 0.001, so a timeout of 0 further down can only mean that
        // the option was not given.
        const auto seconds = ParseSeconds(*given, 0.001);
        if (!seconds) {
            return Report({kUsage, "--timeout takes a number of seconds above 0, up to a day "
                                   "(--timeout 2.5)"});
        }
        timeout = *seconds;
    }

    // The manager: named on the line, else in the environment, else the window's last one.
    const std::string settingsFile = WindowSettingsFile();
    const Settings settings = ReadAllSettings(settingsFile);
    std::string name;
    const char* where = nullptr;
    // An empty OVRA_MANAGER counts as unset and falls through to the settings file, while an empty
    // `--manager=` is still a choice and goes on to the name check. `where` keeps the source for
    // that check's message.
    if (const auto given = line.Value("manager")) {
        name = *given;
        where = "--manager";
    } else if (const char* env = std::getenv("OVRA_MANAGER"); env != nullptr && *env != 0) {
        name = env;
        where = "OVRA_MANAGER";
    } else if (!settings.lastConnection.empty()) {
        name = settings.lastConnection;
        where = "the \"Last Connection\" of ./ovra-queue-manager.ini";
    } else {
        return Report({kUsage, "no manager to ask: give --manager HOST[:PORT] or set "
                               "OVRA_MANAGER (or connect once with the window from this folder)"});
    }
    if (!ParseManagerAddress(name)) {
        return Report({kUsage, "\"" + name + "\" (" + where +
                                   ") is no manager's name: give HOST or HOST:PORT, the port "
                                   "from 1 to 65535"});
    }

    StopSignals::Install();
    ManagerLink link(name, settings.managerPort, settingsFile, timeout);
    if (Outcome opened = link.Open(); opened.Failed()) {
        return Report(opened);
    }
    // Whether the session is read-only is asked of the open link, so this test cannot join the
    // earlier ones; it has to stay ahead of Run.
    if (command->Changes() && link.ReadOnly()) {
        return Report(link.RefuseReadOnly(command->Name()));
    }
    CommandContext context{link, line, line.Has("json")};
    return Report(command->Run(context));
}

} // namespace cli
