/*
 * Keeps the listeners' pointers in the order of adding and counts the live ones apart, because a
 * removal during a notice only empties its slot; Notify has the empty slots squeezed out once the
 * outermost notice is over.
 */
#include "queue_listener_list.h"

#include <algorithm>

void QueueListenerList::Add(QueueListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end()) {
        return;
    }
    listeners_.push_back(&listener);
    ++live_;
}

void QueueListenerList::Remove(QueueListener& listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
    if (it == listeners_.end()) {
        return;
    }
    --live_;
    if (depth_ > 0) {
        *it = nullptr; // the running loop indexes the vector: leave the slot, empty
        holes_ = true;
    } else {
        listeners_.erase(it);
    }
}

void QueueListenerList::Compact() {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
    holes_ = false;
}
