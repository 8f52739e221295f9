#pragma once
// The commands that change the queue: activate, deactivate, delete, retry, unassign and order.
// Each goes through the window's own queue actions (the same requests, the same rules, the same
// model changes and the refresh after them) and then says what the manager made of it, from the
// queue loaded again. Every name is checked before anything is sent, so a mistyped name in a
// list changes nothing.

#include "cli/command.h"

namespace cli {

enum class ControlKind { Activate, Deactivate, Delete, Retry, Unassign, Order };

class ControlCommand : public Command {
  public:
    explicit ControlCommand(ControlKind kind) : kind_(kind) {}

    const char* Name() const override;
    const char* Synopsis() const override;
    const char* Summary() const override;
    std::vector<Option> Options() const override;
    int MinArguments() const override { return kind_ == ControlKind::Unassign ? 2 : 1; }
    int MaxArguments() const override { return kind_ == ControlKind::Unassign ? 2 : -1; }
    bool Changes() const override { return true; }
    Outcome Check(const CommandLine& line) const override;
    Outcome Run(CommandContext& context) override;

  private:
    Outcome SetStates(CommandContext& context, const std::vector<std::string>& jobs);
    Outcome Delete(CommandContext& context, const std::vector<std::string>& jobs);
    Outcome Retry(CommandContext& context, const std::vector<std::string>& jobs);
    Outcome Unassign(CommandContext& context, const std::string& job);
    Outcome Order(CommandContext& context, const std::vector<std::string>& jobs);

    ControlKind kind_;
};

} // namespace cli
