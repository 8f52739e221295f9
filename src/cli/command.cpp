#include "command.h"

#include <cstdio>

namespace cli {

void CommandContext::Print(std::string_view text) const {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void CommandContext::Warn(std::string_view text) const {
    std::fprintf(stderr, "ovra-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace cli
