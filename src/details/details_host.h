#pragma once
// What the details pane needs of the window around it, and nothing more.

#include <QPoint>

#include <string>

class DetailsHost {
  public:
    virtual ~DetailsHost() = default;
    // Every query runs under the wait cursor.
    virtual void SetWaitCursor(bool wait) = 0;
    // After a fill that ran with the keyboard focus in the window: the tree takes the focus
    // back, its selection as it was (the details pane never keeps the focus).
    virtual void ReturnFocusToTree() = 0;
    // A row of the jobs table activated: the job's item is selected in the tree (its tabs fill).
    virtual void SelectJobItem(const std::string& job) = 0;
    // The job's pop-up menu (the tree's, for that job), at a global position.
    virtual void ShowJobMenu(const std::string& job, const QPoint& global) = 0;
};
