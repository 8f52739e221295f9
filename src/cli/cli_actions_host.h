#pragma once
// What the queue actions ask of the window, done by the command line: the selection is the item
// named on the command line, the wait cursor arms the --timeout limit of each exchange, and a
// refresh loads the queue again so the command can say what the manager made of its change.
// Nothing waits for a later refresh: the command ends.

#include "cli/manager_link.h"
#include "control/queue_actions.h"

namespace cli {

class CliActionsHost : public ActionsHost {
  public:
    explicit CliActionsHost(ManagerLink& link) : link_(link) {}

    void Select(QueueSelection selection) { selection_ = std::move(selection); }
    // Whether a refresh was asked for, and how it went.
    bool Refreshed() const { return refreshed_; }
    const Outcome& RefreshOutcome() const { return refresh_; }

    QueueSelection CurrentSelection() override { return selection_; }
    void SetActionInProgress(bool) override {}
    void SetWaitCursor(bool wait) override;
    void Refresh() override;
    void ArmPostDeletionRefresh() override {}
    void OpenServerProperties(std::optional<uint32_t>) override {}

  private:
    ManagerLink& link_;
    QueueSelection selection_;
    bool refreshed_ = false;
    Outcome refresh_;
};

} // namespace cli
