#pragma once
// Follows a queue model's loads as a view does: whether the last load came through (1), failed
// (0) or none ran yet (-1), and a hook for the moment a load begins.

#include "net/queue_listener.h"

#include <functional>

class LoadWatcher : public QueueListener {
  public:
    int loadResult = -1;
    std::function<void()> onLoadStarted;

    void QueueLoadStarted() override {
        loading_ = true;
        if (onLoadStarted) {
            onLoadStarted();
        }
    }
    void QueueLoaded(const QueueChanges&) override {
        loading_ = false;
        loadResult = 1;
    }
    void QueueCleared() override {
        if (loading_) {
            loading_ = false;
            loadResult = 0;
        }
    }

  private:
    bool loading_ = false;
};
