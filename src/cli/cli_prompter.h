#pragma once
// The window's questions and error boxes, met on a terminal. The queue actions ask what they ask
// in the window; here a question is put on standard error and answered from standard input
// when the command asks the operator, or taken as Yes when the command line itself is the
// operator's answer (--yes, or a command that only asks in the window because a click is easy
// to make by mistake). An error box becomes a line the command reports when it ends.

#include "platform/prompter.h"

#include <string>
#include <vector>

namespace cli {

class CliPrompter : public Prompter {
  public:
    // `ask`: questions go to the operator on the terminal; else each is answered Yes.
    explicit CliPrompter(bool ask) : ask_(ask) {}

    PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                         PromptButtons buttons) override;
    std::optional<std::string> SaveFileName(const SaveFileRequest&) override { return {}; }

    // Whether standard input is a terminal an answer can come from.
    static bool CanAsk();

    const std::vector<std::string>& Errors() const { return errors_; }
    bool AnsweredNo() const { return answeredNo_; }

  private:
    bool ask_;
    bool answeredNo_ = false;
    std::vector<std::string> errors_;
};

} // namespace cli
