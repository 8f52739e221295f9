#pragma once
// View > Split: the divider between the panes follows the arrow keys until Enter keeps the new
// widths or Escape puts back the ones from before the command. While it tracks, every other
// key does nothing.

#include <QList>

class QKeyEvent;
class QSplitter;

class KeyboardSplit {
  public:
    explicit KeyboardSplit(QSplitter* splitter) : splitter_(splitter) {}

    void Begin();
    bool Tracking() const { return tracking_; }
    // true when the key was the split's (always, while it tracks).
    bool HandleKey(const QKeyEvent& key);

  private:
    void End();

    QSplitter* splitter_;
    QList<int> before_;
    bool tracking_ = false;
};
