#pragma once
// Message boxes and the save-file dialog, behind one narrow interface: the program shows
// them through the main window; tests answer them from a script and record what was asked.

#include <optional>
#include <string>
#include <string_view>

enum class MessageIcon { Warning, Error, Question, Information };
// YesNo takes Yes as its default button (what Enter answers); YesNoDefaultNo takes No, for a
// question whose Yes destroys much.
enum class PromptButtons { Ok, YesNo, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No };

// What the save-file dialog is opened with.
struct SaveFileRequest {
    std::string title;
    std::string filterDescription; // "Report Files (*.txt)"
    std::string filterPattern;     // "*.txt"
    std::string defaultExtension;  // added to a name typed without one; no dot
    bool promptOverwrite = true;   // ask before an existing file is chosen
    std::string initialFolder;     // empty: the dialog's own choice
    std::string initialName;       // may hold a folder of its own
    bool operator==(const SaveFileRequest&) const = default;
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual PromptAnswer Message(std::string_view text, std::string_view caption, MessageIcon icon,
                                 PromptButtons buttons) = 0;
    // The full path of the file chosen, or none when the operator cancelled.
    virtual std::optional<std::string> SaveFileName(const SaveFileRequest& request) = 0;
};
