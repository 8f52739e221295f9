#pragma once
// The program's prompter: message boxes owned by the main window.

#include "platform/prompter.h"

class QWidget;

class MessageBoxPrompter : public Prompter {
  public:
    explicit MessageBoxPrompter(QWidget* owner) : owner_(owner) {}
    PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                         PromptButtons buttons) override;

  private:
    QWidget* owner_;
};
