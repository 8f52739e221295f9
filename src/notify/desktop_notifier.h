#pragma once
// DesktopNotifier: shows a notice through the desktop's notification service on the session
// bus (org.freedesktop.Notifications), and brings the window up on the job it names when the
// operator clicks it. Without a service (no bus, no owner of the name, a call that fails or
// goes unanswered) the same words go to the status bar instead; nothing waits on the bus.

#include "notify/notice_texts.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    // The notice's default action: raise the window and select `job` (empty: only raise it).
    using ShowJob = std::function<void(const std::string& job)>;
    // The words of a notice the desktop could not show.
    using ShowStatus = std::function<void(const QString& text)>;

    DesktopNotifier(QDBusConnection bus, ShowJob showJob, ShowStatus showStatus,
                    QObject* parent = nullptr);

    // Sends the notice and returns at once; its answer, or the fallback, comes later.
    void Show(const Notice& notice);
    // The service said it reads a body as markup; from then on bodies go escaped.
    bool BodyMarkup() const { return markup_; }
    // The notices shown whose click would still bring the window up.
    size_t Remembered() const { return jobs_.size(); }

    // How long a call to the service may take before the status bar is used instead.
    static constexpr int kCallTimeoutMs = 3000;
    // Notices whose click is still remembered; the oldest are forgotten beyond this, as a
    // service that never says it closed them would otherwise make the list grow.
    static constexpr size_t kRemembered = 256;

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

  private:
    void Shown(uint32_t id, const Notice& notice);

    QDBusConnection bus_;
    ShowJob showJob_;
    ShowStatus showStatus_;
    std::map<uint32_t, std::string> jobs_; // by the service's id of each notice on screen
    uint32_t lostId_ = 0;                  // the lost connection's notice, replaced once restored
    bool markup_ = false;                  // the service reads the body as markup
};
