#pragma once
// CActivityMonitorDlg: "Local Server Activity Monitor", dialog 147. A modeless window of its
// own at the top-left corner of the screen that reads the local render server's status file
// once a second (timer 3) and shows its percentage, frame and last message.
//
// Closing it by its close box, the system menu, Alt+F4 or Escape only asks its owner to close
// it: the owner switches the monitor off and destroys the window with deleteLater(), never
// from inside the window's own handler.

#include "monitor/status_file.h"
#include "platform/window_timers.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QProgressBar;

class CActivityMonitorDlg : public QDialog {
  public:
    // `statusFolder` holds "locstatx.$$$"; empty when the program's folder is not known, in
    // which case the window keeps what it shows.
    explicit CActivityMonitorDlg(std::function<void()> onCloseRequest,
                                 std::string statusFolder = ProgramStatusFolder());

    WindowTimers& Timers() { return timers_; }
    // One reading of the status file, as timer 3 does it.
    void OnTimer(int id);

    QString FrameText() const;
    QString PercentText() const;
    QString MessageText() const;
    int ProgressPosition() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape

  private:
    // Puts the texts into the controls.
    void UpdateData();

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
    WindowTimers timers_;
};
