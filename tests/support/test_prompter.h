#pragma once
// Answers message boxes from a script and records what was asked, so no box is ever shown.

#include "platform/prompter.h"

#include <deque>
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
    std::deque<PromptAnswer> answers; // Yes/No boxes take these in turn; Yes when empty

    PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                         PromptButtons buttons) override {
        asked.push_back({std::string(text), std::string(caption), icon, buttons});
        if (buttons == PromptButtons::Ok) {
            return PromptAnswer::Ok;
        }
        if (answers.empty()) {
            return PromptAnswer::Yes;
        }
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};
