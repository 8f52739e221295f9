#pragma once
// Answers message boxes and save-file dialogs from a script and records what was asked, so no
// box or dialog is ever shown.

#include "platform/prompter.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TestPrompter : public Prompter {
  public:
    struct Asked {
        std::string text;
        std::string caption;
        MessageIcon icon;
        PromptButtons buttons;
    };
    std::vector<Asked> asked;
    // Yes/No boxes take these in turn; when empty, the default button's answer (what Enter
    // gives): Yes, or No for YesNoDefaultNo
    std::deque<PromptAnswer> answers;
    // Runs while a box is up, as a timer or a refresh would in its nested event loop.
    std::function<void()> whileAsked;

    std::vector<SaveFileRequest> saveRequests;
    // Save-file dialogs take these in turn: a path, or none for Cancel; Cancel when empty.
    std::deque<std::optional<std::string>> saveAnswers;

    PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                         PromptButtons buttons) override {
        asked.push_back({std::string(text), std::string(caption), icon, buttons});
        if (whileAsked) {
            whileAsked();
        }
        if (buttons == PromptButtons::Ok) {
            return PromptAnswer::Ok;
        }
        if (answers.empty()) {
            return buttons == PromptButtons::YesNoDefaultNo ? PromptAnswer::No : PromptAnswer::Yes;
        }
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<std::string> SaveFileName(const SaveFileRequest& request) override {
        saveRequests.push_back(request);
        if (saveAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> a = std::move(saveAnswers.front());
        saveAnswers.pop_front();
        return a;
    }
};
