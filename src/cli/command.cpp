#include "command.h"

#include "cli/stop_signals.h"

#include <cstdio>

namespace cli {

void CommandContext::Print(std::string_view text) const {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
        StopSignals::Request(); // nobody reads any more: a watch ends
    }
}

void CommandContext::Warn(std::string_view text) const {
    std::fprintf(stderr, "ovra-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace cli
