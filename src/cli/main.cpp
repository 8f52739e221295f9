// ovra-cli: the render queue of a network manager from a shell.

#include "cli/cli_main.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A report or log written past a file-size limit fails like a write to a full disk instead
    // of ending the program with its log cache left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), OVRA_VERSION);
}
