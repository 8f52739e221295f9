#pragma once
// The listeners of one queue model, told in the order they were added. A listener may remove
// itself or another while a notice runs, from inside it (a view closing on QueueCleared, say):
// a removed listener hears nothing more, and one added meanwhile hears from the next notice on.

#include "queue_listener.h"

#include <cstddef>
#include <vector>

class QueueListenerList {
  public:
    QueueListenerList() = default;
    // A copy of a model is a model of its own, and nobody listens to it yet; the copy keeps its
    // own listeners when it is assigned over.
    QueueListenerList(const QueueListenerList&) {}
    QueueListenerList& operator=(const QueueListenerList&) { return *this; }

    // Adding a listener that is there already changes nothing.
    void Add(QueueListener& listener);
    void Remove(QueueListener& listener);
    bool Empty() const { return live_ == 0; }

    template <typename Tell>
    void Notify(Tell&& tell) {
        if (live_ == 0) {
            return;
        }
        ++depth_;
        // by index and up to the count at the start: the vector may grow inside a notice
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            if (QueueListener* l = listeners_[i]) {
                tell(*l);
            }
        }
        if (--depth_ == 0 && holes_) {
            Compact();
        }
    }

  private:
    void Compact();

    std::vector<QueueListener*> listeners_; // nullptr: removed while a notice ran
    size_t live_ = 0;
    int depth_ = 0; // notices running, nested when a listener changes the model
    bool holes_ = false;
};
