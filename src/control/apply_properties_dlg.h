#pragma once
// CApplyPropertiesDlg: "Apply Server Properties", dialog 148. Lists every server of the
// server table; OK sends the schedule the opener set to each server chosen.
//
// Each row stands for one row of the server table and keeps that server's id, so two servers
// whose names differ only in letter case each get their own schedule.

#include "proto/query_records.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class ManagerSession;
class QueueModel;
class QListWidget;

class CApplyPropertiesDlg : public QDialog {
  public:
    static constexpr int kListId = 1080;
    static constexpr int kSelectAllId = 1081;
    static constexpr int kDeselectAllId = 1082;

    // Fills the list from the model's server table at once, nothing selected.
    CApplyPropertiesDlg(ManagerSession& session, const QueueModel& model,
                        std::function<void(bool wait)> waitCursor, QWidget* parent = nullptr);

    void SetSchedule(const WeekSchedule& schedule) { schedule_ = schedule; }
    const WeekSchedule& Schedule() const { return schedule_; }

  private:
    void OnOK();
    void Wait(bool wait) const;

    ManagerSession& session_;
    const QueueModel& model_;
    std::function<void(bool)> waitCursor_;
    WeekSchedule schedule_{};
    QListWidget* list_ = nullptr;
};
