/*
 * Joins the watch, which gathers events, to the notifier, which shows them. Flush requests and
 * clicks each pass through a zero-interval single-shot timer, so neither runs inside the call that
 * raised it.
 */
#include "notify/desktop_notifications.h"

DesktopNotifications::DesktopNotifications(
    QueueModel& model, ManagerSession& session, const FailureReasons& reasons,
    JobProgressCache& progress, const Preferences& preferences, DesktopNotifier::ShowJob showJob,
    DesktopNotifier::ShowStatus showStatus, QDBusConnection bus)
    : notifier_(
          std::move(bus),
          [this](const std::string& job) {
              // A second click before the timer fires replaces the job, so only the last one is
              // shown.
              clickedJob_ = job;
              show_.start();
          },
          std::move(showStatus)),
      watch_(
          model, session, reasons, progress, preferences,
          [this](const Notice& notice) { notifier_.Show(notice); }, [this] { flush_.start(); }) {
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    QObject::connect(&flush_, &QTimer::timeout, &flush_, [this] { watch_.Flush(); });
    show_.setSingleShot(true);
    show_.setInterval(0);
    QObject::connect(&show_, &QTimer::timeout, &show_,
                     [this, showJob = std::move(showJob)] { showJob(clickedJob_); });
}
