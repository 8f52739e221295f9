/*
 * Moves the divider of a two-pane splitter by keyboard: Begin saves the widths, HandleKey then
 * takes the keys until Enter or Escape leads to End.
 */
#include "keyboard_split.h"

#include <QKeyEvent>
#include <QSplitter>

#include <algorithm>

void KeyboardSplit::Begin() {
    before_ = splitter_->sizes();
    tracking_ = true;
    // Qt hides handle 0; handle 1 lies between the two panes.
    splitter_->handle(1)->setCursor(Qt::SplitHCursor);
}

void KeyboardSplit::End() {
    tracking_ = false;
    splitter_->handle(1)->unsetCursor();
}

bool KeyboardSplit::HandleKey(const QKeyEvent& key) {
    if (!tracking_) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Ctrl moves a pixel at a time for fine placing
        const int step = (key.modifiers() & Qt::ControlModifier) != 0 ? 1 : 8;
        const int move = key.key() == Qt::Key_Left ? -step : step;
        const QList<int> sizes = splitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The total stays constant: with 5 and 300, Left asks for -3, is held at 0, and gives 0
        // and 305.
        const int left = std::clamp(sizes.value(0) + move, 0, total);
        splitter_->setSizes({left, total - left});
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        End();
        break;
    case Qt::Key_Escape:
        splitter_->setSizes(before_);
        End();
        break;
    default:
        break;
    }
    return true;
}
