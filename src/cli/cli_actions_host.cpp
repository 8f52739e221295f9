/*
 * Passes wait-cursor and refresh requests to the shared link; each new load replaces the kept
 * outcome.
 */
#include "cli_actions_host.h"

namespace cli {

void CliActionsHost::SetWaitCursor(bool wait) {
    if (wait) {
        link_.Arm();
    } else {
        link_.Disarm();
    }
}

void CliActionsHost::Refresh() {
    refreshed_ = true;
    refresh_ = link_.Load();
}

} // namespace cli
