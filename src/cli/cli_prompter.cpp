/*
 * Answers the queue actions' message boxes without a window, sorting each into an error to keep, a
 * question to take as Yes, or a question to put to the operator.
 */
#include "cli_prompter.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace cli {

bool CliPrompter::CanAsk() {
    return ::isatty(STDIN_FILENO) == 1;
}

PromptAnswer CliPrompter::Message(std::string_view text, std::string_view caption, MessageIcon icon,
                                  PromptButtons buttons) {
    if (icon != MessageIcon::Question || buttons == PromptButtons::Ok) {
        errors_.emplace_back(text);
        return PromptAnswer::Ok;
    }
    if (!ask_) {
        return PromptAnswer::Yes;
    }
    // The window's default button is what an empty answer (Enter) gives.
    const bool yesByDefault = buttons == PromptButtons::YesNo;
    std::fprintf(stderr, "%.*s: %.*s %s ", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data(), yesByDefault ? "[Y/n]" : "[y/N]");
    std::fflush(stderr);
    std::string answer;
    // Reads to the end of the line, so leftover characters cannot answer the next question. `c` is
    // an int to keep EOF apart from a byte of 0xFF.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        answer += static_cast<char>(c);
    }
    bool yes = yesByDefault;
    if (!answer.empty()) {
        yes =
            answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
    }
    // Stays set once any question was answered No.
    if (!yes) {
        answeredNo_ = true;
    }
    return yes ? PromptAnswer::Yes : PromptAnswer::No;
}

} // namespace cli
