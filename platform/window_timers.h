#pragma once
// Per-window timers with numeric ids, over QTimer: code reads SetTimer(7, ms) / KillTimer(7)
// and a test can ask whether a timer runs, with which period, and fire it by hand.

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class WindowTimers {
  public:
    // `onTimer` receives the id of each timer that fires; the timers live as `owner`'s children.
    WindowTimers(QObject* owner, std::function<void(int)> onTimer);

    // Starts timer `id`, or restarts it with the new period when it runs already.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsRunning(int id) const;
    // The period of a running timer, or -1.
    int Period(int id) const;
    // Delivers a tick of timer `id` now, as if it had fired (for tests).
    void Fire(int id);

  private:
    QObject* owner_;
    std::function<void(int)> onTimer_;
    std::map<int, QTimer*> timers_;
};
