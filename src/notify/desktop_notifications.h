#pragma once
// DesktopNotifications: the desktop notifications as the main window holds them, one object
// over the queue, the progress answers and the session. It tells the desktop of a job that
// completed, a server that failed and a connection lost and restored, as the preferences
// choose, and says the same in the status bar when the desktop has no notification service.

#include "notify/desktop_notifier.h"
#include "notify/notice_watch.h"

#include <QDBusConnection>
#include <QTimer>

#include <string>

class DesktopNotifications {
  public:
    // `showJob` raises the window and selects the job a clicked notice names (empty: raise
    // it only); `showStatus` puts a notice's words in the status bar. The preferences are the
    // window's own, read as each notice is made.
    DesktopNotifications(QueueModel& model, ManagerSession& session, const FailureReasons& reasons,
                         JobProgressCache& progress, const Preferences& preferences,
                         DesktopNotifier::ShowJob showJob, DesktopNotifier::ShowStatus showStatus,
                         QDBusConnection bus = QDBusConnection::sessionBus());

    DesktopNotifier& Notifier() { return notifier_; }
    NoticeWatch& Watch() { return watch_; }

  private:
    DesktopNotifier notifier_;
    // Runs the watch's Flush from the event loop: after the load, or the tick of progress
    // answers, that gathered the events, and outside any exchange with the manager.
    QTimer flush_;
    NoticeWatch watch_;
    // A click comes from the bus whenever it comes, also while an exchange with the manager
    // waits and gives the window its turn; selecting a job there would start a second request
    // on the session. A timer's turn comes only after the exchange.
    QTimer show_;
    std::string clickedJob_;
};
