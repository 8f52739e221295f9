#pragma once
// The program's command line: --help, --version, and --manager HOST[:PORT], which puts that
// name into the manager box and connects to it at start as Enter in the box would.
//
// It is read before the application object exists, so that --help, --version and a bad option
// are answered on a terminal without a display. The options of Qt's own (-platform, -style and
// the like) are let through for the application object to take.

#include "net/manager_address.h"

#include <optional>
#include <string>

struct CommandLine {
    // the name as given: its port, if any, travels with it into the box and the history
    std::optional<std::string> manager;
};

// --help, --help-all and --version print to standard output and end the program there (exit
// code 0); a bad option or a bad --manager value prints its reason, prefixed by the application
// name, to standard error and ends it with exit code 1.
CommandLine ParseCommandLine(int argc, const char* const* argv);
