#pragma once
// CServerPropertiesDlg: "Server Properties", dialog 135. The weekly active hours of one
// server as a grid of days by hours, edited with the mouse and the day, hour and corner
// buttons; OK sends them back, "Apply To..." sends them to servers chosen from a list.
//
// The dialog paints the ScheduleGrid and feeds it the mouse; the rules live there.

#include "control/schedule_grid.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class ManagerSession;
class QueueModel;
class QPushButton;

class CServerPropertiesDlg : public QDialog {
  public:
    // Control ids of dialog 135; each control's object name is "control" followed by its id.
    static constexpr int kGridFrameId = 1031;
    static constexpr int kFirstDayButtonId = 1032;  // Sunday; Saturday is 1038
    static constexpr int kFirstHourButtonId = 1040; // 0:00; 23:00 is 1063
    static constexpr int kCornerButtonId = 1067;
    static constexpr int kAllowId = 1068;
    static constexpr int kDisallowId = 1069;
    static constexpr int kApplyToId = 1070;

    // Shows or hides the wait cursor around a blocking exchange.
    using WaitCursor = std::function<void(bool wait)>;

    // The Properties command on a server item: reads the schedule (GWKS) under the wait
    // cursor, runs the dialog, and sends the edited schedule (SWKS) on OK. `server` is the
    // server id of the entry the item stands for. Does nothing at all in a read-only session.
    static void Edit(ManagerSession& session, const QueueModel& model,
                     std::optional<uint32_t> server, const WaitCursor& waitCursor,
                     QWidget* parent = nullptr);

    // Builds the dialog and reads the schedule at once; exec() shows it. A server the server
    // table does not hold, or none, gets an all-zero grid and nothing is ever sent for it.
    CServerPropertiesDlg(ManagerSession& session, const QueueModel& model,
                         std::optional<uint32_t> server, WaitCursor waitCursor,
                         QWidget* parent = nullptr);

    const ScheduleGrid& Grid() const { return grid_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void BuildControls();
    void OnOK();
    void OnApplyTo();
    // After every change of selection or values: repaint the cells, update Allow/Disallow.
    void CellsChanged();
    bool CanSend() const;
    void Wait(bool wait) const;

    ManagerSession& session_;
    const QueueModel& model_;
    uint32_t server_;
    bool haveServer_ = false;
    WaitCursor waitCursor_;
    ScheduleGrid grid_;

    QWidget* frame_ = nullptr; // 1031, the etched frame the grid is drawn inside
    QPushButton* allow_ = nullptr;
    QPushButton* disallow_ = nullptr;
    QPushButton* hourButtons_[kHoursPerDay]{};
};
