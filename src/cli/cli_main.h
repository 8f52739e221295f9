#pragma once
// ovra-cli from its words to its exit status: the options, the manager to ask, the session, the
// command, and the one line on standard error that a failure ends with.

#include <string>
#include <vector>

namespace cli {

// `words`: the arguments after the program's name. `version`: what --version prints.
int RunCli(const std::vector<std::string>& words, const char* version);

} // namespace cli
