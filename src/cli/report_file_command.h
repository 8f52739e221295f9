#pragma once
// `report NAME --layout tab|comma|space [--short] [--quotes] [--server SERVER] -o FILE`: the
// window's report file of a job's frame progress, written by the window's report writer from
// the job's log as the manager has it now.

#include "cli/command.h"

namespace cli {

class ReportFileCommand : public Command {
  public:
    const char* Name() const override { return "report"; }
    const char* Synopsis() const override {
        return "NAME --layout tab|comma|space [--short] [--quotes] [--server SERVER] -o FILE";
    }
    const char* Summary() const override {
        return "Writes the job's report file, as the window's Report command writes it: the "
               "long header (unless --short), the column line and a record for each frame "
               "rendered, CR LF line ends. FILE is replaced when it exists; - is no name for "
               "standard output. The layout is tab unless --layout says otherwise.";
    }
    std::vector<Option> Options() const override {
        return {{"layout", 0, "tab|comma|space", "how the fields are apart (default tab)"},
                {"short", 0, nullptr, "no long header: the file begins with the column line"},
                {"quotes", 0, nullptr, "every field of a record in double quotes"},
                {"server", 0, "SERVER", "only the frames that server rendered"},
                {"output", 'o', "FILE", "the report file to write (needed)"}};
    }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    Outcome Check(const CommandLine& line) const override;
    Outcome Run(CommandContext& context) override;
};

} // namespace cli
