#include "window_timers.h"

WindowTimers::WindowTimers(QObject* owner, std::function<void(int)> onTimer)
    : owner_(owner), onTimer_(std::move(onTimer)) {}

void WindowTimers::SetTimer(int id, int milliseconds) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(owner_);
        // A coarse timer may fire up to 5 % early; these periods are promises (a refresh five
        // seconds after a deletion, not four and three quarters).
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, owner_, [this, id] { onTimer_(id); });
    }
    timer->start(milliseconds);
}

void WindowTimers::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) {
        it->second->stop();
    }
}

bool WindowTimers::IsRunning(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

int WindowTimers::Period(int id) const {
    return IsRunning(id) ? timers_.at(id)->interval() : -1;
}

void WindowTimers::Fire(int id) {
    onTimer_(id);
}
