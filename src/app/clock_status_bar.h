#pragma once
// CClockStatusBar: the message pane, which shows the loading progress while the queue loads,
// and the clock pane, which a click switches between the time and the date.

#include "net/load_progress.h"
#include "platform/window_timers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <ctime>
#include <functional>
#include <string>

// "%I:%M:%S %p" with the clock mode on, "%m/%d/%Y" with it off.
std::string ClockText(const std::tm& local, bool showTime);

class CClockStatusBar : public QStatusBar, public LoadProgress {
  public:
    explicit CClockStatusBar(QWidget* parent = nullptr);

    QLabel* MessagePane() { return message_; }
    QWidget* ClockPane();
    // The text the clock pane shows.
    QString ClockPaneText() const;
    // The progress bar while a load runs, else null.
    QProgressBar* Progress() { return loading_ ? bar_ : nullptr; }
    bool ClockShowsTime() const { return clockMode_ != 0; }
    // Shows the time or the date in the clock pane, which is repainted, alone, when its text
    // changes.
    void UpdateClock();
    WindowTimers& Timers() { return timers_; }
    // Where the clock reads the time; the system's clock unless a test sets its own.
    void SetTimeSource(std::function<std::time_t()> now) { now_ = std::move(now); }

    // LoadProgress
    void Start(std::string_view text) override;
    void SetText(std::string_view text) override;
    void SetRange(uint16_t upper) override;
    void SetPosition(int position) override;
    void Done(std::string_view idleText) override;

    // Moves the bar to a position held back by the repaint limit, so that a window repainted
    // while the load waits on the manager shows how far it came.
    void ShowHeldPosition();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    class Pane;

    QLabel* message_;
    Pane* clock_;
    QProgressBar* bar_ = nullptr; // made at the first load, then reused
    bool loading_ = false;        // between Start and Done
    // The bar is repainted at most this often: a load over loopback ends before the eye sees
    // a frame, and a thousand synchronous repaints would cost more than the load itself.
    static constexpr int kRepaintMs = 40;
    static constexpr int kClockStride = 16;
    QElapsedTimer sinceRepaint_;
    int heldPosition_ = -1; // a position not shown yet because of the limit, or -1
    int clockMode_ = 1;     // starts with the time, which the pane is sized for
    std::function<std::time_t()> now_;
    WindowTimers timers_;
};
