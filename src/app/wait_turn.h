#pragma once
// The window's turn while an exchange with the manager waits. The exchanges block the one
// user-interface thread, as they must; a long wait gives the window system's events their
// turn, so the window repaints and follows a resize, and a close request ends the wait as a
// lost connection, after which the window closes as usual. Nothing else runs in the wait: no
// input, no timer (a refresh or a second request on the same session cannot start there).

#include <QObject>

#include <functional>

class QWidget;

class WaitTurn : public QObject {
  public:
    explicit WaitTurn(QWidget* window);
    ~WaitTurn() override;
    WaitTurn(const WaitTurn&) = delete;
    WaitTurn& operator=(const WaitTurn&) = delete;

    // Installs itself as the transport's wait hook for as long as it lives.
    void Install();
    // Run at the start of each turn: what was held back for speed is brought up to date
    // before the window paints.
    void SetBeforeTurn(std::function<void()> beforeTurn) { beforeTurn_ = std::move(beforeTurn); }
    // One turn; false once the window has been asked to close (the wait is given up).
    bool Take();
    bool CloseRequested() const { return closeRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool installed_ = false;
    bool inTurn_ = false;
    bool closeRequested_ = false;
    std::function<void()> beforeTurn_;
};
