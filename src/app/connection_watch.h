#pragma once
// ConnectionWatch: notices, while the window is idle, that the manager went away. The manager
// never speaks unasked, so the open connection's socket becoming readable between requests
// means an end of stream or an error; the session then closes as the next request would have
// found it, within moments instead of a refresh period later.

#include "net/manager_session.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

class ConnectionWatch : public QObject, public SessionListener {
  public:
    ConnectionWatch(ManagerSession& session, QObject* parent = nullptr);
    ~ConnectionWatch() override;
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    bool Watching() const { return notifier_ != nullptr; }

    // --- SessionListener ---
    void SessionBusy(bool busy) override;
    void SessionOpened(int32_t readOnly) override;
    void SessionClosed(SessionEnd end, std::string_view text) override;

  private:
    void Watch();
    void Unwatch();
    void OnReadable();

    ManagerSession& session_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
