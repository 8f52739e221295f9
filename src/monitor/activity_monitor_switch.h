#pragma once
// The local activity monitor's on/off state and its window, for the main window to hold: the
// command toggles it, a lost connection and the main window's end switch it off, a new
// connection opens it when it is on without a window. The flag is never saved.

#include "monitor/status_file.h"

#include <QPointer>

#include <functional>
#include <string>

class CActivityMonitorDlg;

class ActivityMonitorSwitch {
  public:
    // `setChecked` sets or clears the check mark of the command's menu item; `statusFolder`
    // is where the window looks for the status file.
    explicit ActivityMonitorSwitch(std::function<void(bool)> setChecked,
                                   std::string statusFolder = ProgramStatusFolder());
    // Destroys an open window.
    ~ActivityMonitorSwitch();
    ActivityMonitorSwitch(const ActivityMonitorSwitch&) = delete;
    ActivityMonitorSwitch& operator=(const ActivityMonitorSwitch&) = delete;

    // The command: opens the window when the monitor is off, closes it when it is on.
    void OnLocalServerActivityMonitor();
    // After a successful connection: opens the window when the monitor is on without one.
    void OpenIfWanted();
    // On every disconnection and at the main window's end: when the window exists or the
    // monitor is on, switches it off and closes the window.
    void Close();

    bool On() const { return on_; }
    // The open window, or null.
    CActivityMonitorDlg* Window() const { return window_; }

  private:
    std::function<void(bool)> setChecked_;
    std::string statusFolder_;
    bool on_ = false;
    QPointer<CActivityMonitorDlg> window_;
    unsigned generation_ = 0; // which window's close request is the current one's
};
