#pragma once
// The program's prompter: message boxes and the save-file dialog, owned by the main window.

#include "platform/prompter.h"

class QWidget;

class MessageBoxPrompter : public Prompter {
  public:
    explicit MessageBoxPrompter(QWidget* owner) : owner_(owner) {}
    PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                         PromptButtons buttons) override;
    std::optional<std::string> SaveFileName(const SaveFileRequest& request) override;

  private:
    QWidget* owner_;
};
