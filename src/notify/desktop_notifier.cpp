#include "notify/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
const char* const kAppName = "Ovra Queue Manager";
// the desktop entry's name, which is also the icon's in the theme
const char* const kDesktopEntry = "ovra-queue-manager";

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Urgency 0 low, 1 normal, 2 critical: a lost connection stays until the operator sees it.
uchar Urgency(NoticeKind kind) {
    return kind == NoticeKind::ConnectionLost ? 2 : 1;
}

QVariantMap Hints(NoticeKind kind) {
    QVariantMap hints;
    hints.insert("desktop-entry", QString(kDesktopEntry));
    hints.insert("urgency", QVariant::fromValue(Urgency(kind)));
    if (kind == NoticeKind::ConnectionLost) {
        hints.insert("category", QString("network.disconnected"));
    } else if (kind == NoticeKind::ConnectionRestored) {
        hints.insert("category", QString("network.connected"));
    }
    return hints;
}

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, ShowJob showJob, ShowStatus showStatus,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), showJob_(std::move(showJob)),
      showStatus_(std::move(showStatus)) {
    if (!bus_.isConnected()) {
        return;
    }
    // the well-known name: Qt follows whoever owns it, also a service started later
    bus_.connect(kService, kPath, kInterface, "ActionInvoked", this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                 SLOT(OnNotificationClosed(uint, uint)));
    // A service that reads the body as markup would take a job called "A<B" for a tag; its
    // answer comes long before the first notice, which follows a connect and a load.
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities"),
            kCallTimeoutMs),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        markup_ = !reply.isError() && reply.value().contains("body-markup");
    });
}

void DesktopNotifier::Show(const Notice& notice) {
    if (!bus_.isConnected()) {
        showStatus_(Text(notice.line));
        return;
    }
    QString body = Text(notice.body);
    if (markup_) {
        body = body.toHtmlEscaped();
    }
    const uint32_t replaces = notice.kind == NoticeKind::ConnectionRestored ? lostId_ : 0;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString(kAppName) << replaces << QString(kDesktopEntry) << Text(notice.title) << body
         << QStringList{"default", "Show"} << Hints(notice.kind) << int32_t{-1};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    showStatus_(Text(notice.line));
                    return;
                }
                Shown(reply.value(), notice);
            });
}

void DesktopNotifier::Shown(uint32_t id, const Notice& notice) {
    if (notice.kind == NoticeKind::ConnectionLost) {
        lostId_ = id;
    } else if (notice.kind == NoticeKind::ConnectionRestored) {
        lostId_ = 0;
    }
    jobs_[id] = notice.job;
    while (jobs_.size() > kRemembered) {
        jobs_.erase(jobs_.begin());
    }
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto it = jobs_.find(id);
    // every client on the bus hears every click: only our own notices count
    if (it == jobs_.end() || (action != "default" && action != "Show")) {
        return;
    }
    const std::string job = it->second;
    showJob_(job);
}

void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    jobs_.erase(id);
    if (id == lostId_) {
        lostId_ = 0;
    }
}
