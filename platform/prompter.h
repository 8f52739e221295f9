#pragma once
// Message boxes and the save-file dialog, behind one narrow interface: the program shows
// them through the main window; tests answer them from a script and record what was asked.

#include <string>
#include <string_view>

enum class MessageIcon { Warning, Error, Question, Information };
enum class PromptButtons { Ok, YesNo };
enum class PromptAnswer { Ok, Yes, No };

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                                 PromptButtons buttons) = 0;
};
