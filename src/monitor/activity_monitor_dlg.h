#pragma once
// CActivityMonitorDlg: "Local Server Activity Monitor", dialog 147. A modeless window of its
// own at the top-left corner of the screen that reads the local render server's status file
// once a second (ids::kMonitorTimer) and shows its percentage, frame and last message.
//
// The template keeps the numbers' controls small; a value wider than its control would be cut
// (a right-aligned percentage from the left). Such a control grows to hold its text: the
// percentage leftwards, the rest of the window moving right to make room, the frame and the
// message rightwards, the window widening with them, up to the width of the screen, beyond
// which the message ends in an ellipsis and shows whole in its tooltip. Texts that fit keep
// the template's places.
//
// Closing it by its close box, the system menu, Alt+F4 or Escape only asks its owner to close
// it: the owner switches the monitor off and destroys the window with deleteLater(), never
// from inside the window's own handler.

#include "monitor/status_file.h"
#include "platform/window_timers.h"

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;

class CActivityMonitorDlg : public QDialog {
  public:
    // `statusFolder` holds "locstatx.$$$"; empty when the program's folder is not known, in
    // which case the window keeps what it shows.
    explicit CActivityMonitorDlg(std::function<void()> onCloseRequest,
                                 std::string statusFolder = ProgramStatusFolder());

    WindowTimers& Timers() { return timers_; }
    // One reading of the status file, as ids::kMonitorTimer does it.
    void OnTimer(int id);

    QString FrameText() const;
    QString PercentText() const;
    QString MessageText() const;
    int ProgressPosition() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape

  private:
    // Puts the texts into the controls, each value's control sized to hold its text.
    void UpdateData();
    // Where the template put `w`, in pixels.
    QRect TemplateRect(const QWidget* w) const;

    std::function<void()> onCloseRequest_;
    std::string statusFolder_;
    QString frame_ = "?";
    QString percent_ = "0";
    QString message_ = "None";
    int position_ = 0;
    QLabel* frameLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    // every control's place as the template gives it, and the window's size
    std::vector<std::pair<QWidget*, QRect>> template_;
    QSize templateSize_;
    WindowTimers timers_;
};
