/*
 * Toggles the activity monitor, keeping the menu check mark, the on flag and the window in step;
 * opening and closing on other occasions set the flag first and then run the same toggle.
 */
#include "activity_monitor_switch.h"

#include "monitor/activity_monitor_dlg.h"

ActivityMonitorSwitch::ActivityMonitorSwitch(std::function<void(bool)> setChecked,
                                             std::string statusFolder)
    : setChecked_(std::move(setChecked)), statusFolder_(std::move(statusFolder)) {}

ActivityMonitorSwitch::~ActivityMonitorSwitch() {
    delete window_.data();
}

void ActivityMonitorSwitch::OnLocalServerActivityMonitor() {
    const bool wasOn = on_;
    setChecked_(!wasOn);
    on_ = !wasOn;
    if (wasOn) {
        if (window_) {
            // this may run inside the window's own close handler: it goes when that returns
            window_->hide();
            window_->deleteLater();
            window_.clear();
        }
        return;
    }
    if (window_) {
        return;
    }
    // a window already on its way out asks for nothing
    const unsigned generation = ++generation_;
    window_ = new CActivityMonitorDlg(
        [this, generation] {
            // A window replaced by a newer one can live on until its deferred deletion; its old
            // number keeps it from closing the new one.
            if (generation == generation_ && window_) {
                OnLocalServerActivityMonitor();
            }
        },
        statusFolder_);
    window_->show();
}

void ActivityMonitorSwitch::OpenIfWanted() {
    if (on_ && !window_) {
        // The toggle flips the flag, so it must be off beforehand for the window to open.
        on_ = false;
        OnLocalServerActivityMonitor();
    }
}

void ActivityMonitorSwitch::Close() {
    if (window_ || on_) {
        on_ = true;
        OnLocalServerActivityMonitor();
    }
}
