#include "connection_watch.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {
// How long the watch rests after the socket was readable with the connection standing (a
// reply arrived while a request ran, or bytes nobody asked for): a manager that goes away
// meanwhile is noticed when it looks again.
constexpr int kRestMs = 500;
} // namespace

ConnectionWatch::ConnectionWatch(ManagerSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    session_.AddListener(*this);
}

ConnectionWatch::~ConnectionWatch() {
    session_.RemoveListener(*this);
}

void ConnectionWatch::SessionBusy(bool busy) {
    if (busy) {
        Unwatch(); // a handshake makes a new connection
    }
}

void ConnectionWatch::SessionOpened(int32_t /*readOnly*/) {
    Watch();
}

void ConnectionWatch::SessionClosed(SessionEnd /*end*/, std::string_view /*text*/) {
    Unwatch();
}

void ConnectionWatch::Watch() {
    Unwatch();
    const int socket = session_.Socket();
    if (socket < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

void ConnectionWatch::Unwatch() {
    notifier_.reset();
}

void ConnectionWatch::OnReadable() {
    if (notifier_ == nullptr) {
        return;
    }
    notifier_->setEnabled(false);
    // closes the session, through the transport's report, when the manager has gone
    if (!session_.CheckConnection()) {
        return;
    }
    QTimer::singleShot(kRestMs, this, [this] {
        if (notifier_ != nullptr) {
            notifier_->setEnabled(true);
        }
    });
}
