#pragma once
// CJobsTableView: the jobs table, every job of the queue on one row with its state, progress,
// frames, servers and times, sortable by any column (a click on a header sorts by it, a second
// click turns the order round). It knows nothing of the window around it: what a row's
// activation or context menu does is handed in as hooks, and whoever asks the manager for
// progress asks the view which jobs are in sight.

#include "details/jobs_sort_proxy.h"
#include "details/jobs_table_model.h"
#include "details/progress_delegate.h"
#include "settings/settings.h"

#include <QTableView>

#include <functional>
#include <string>
#include <vector>

class JobProgressCache;
class QueueModel;

class CJobsTableView : public QTableView {
  public:
    // A row activated (double-click, Enter): the job's name as the manager sent it.
    using ActivateHook = std::function<void(const std::string& job)>;
    // The context menu asked for on a row (right button, menu key): the job's name and where
    // the menu goes, in global coordinates. The row is selected first.
    using ContextMenuHook = std::function<void(const std::string& job, const QPoint& global)>;

    explicit CJobsTableView(QWidget* parent = nullptr);
    ~CJobsTableView() override;

    // The queue and the progress the table shows and follows from now on; until then it is
    // empty. Applies the layout given to RestoreLayout, if any.
    void Attach(QueueModel& model, JobProgressCache& progress);
    // Stops following them (before either goes away); the table is empty again and keeps its
    // layout for SaveLayout.
    void Detach();

    JobsTableModel* Rows() const { return rows_; } // null while detached
    JobsSortProxy* Proxy() const { return proxy_; }

    void SetActivateHook(ActivateHook hook) { activate_ = std::move(hook); }
    void SetContextMenuHook(ContextMenuHook hook) { contextMenu_ = std::move(hook); }

    // The jobs (model job indices) of the rows in the viewport and `margin` rows above and
    // below it, top to bottom in the table's order: the rows whose progress is worth asking.
    std::vector<int> VisibleJobs(int margin) const;
    // The job of the selected row, or -1.
    int SelectedJob() const;
    // The jobs of every selected row, in the table's order.
    std::vector<int> SelectedJobs() const;
    // Selects the row that shows the job and scrolls it into view.
    void SelectJob(int job);

    // The header as the operator left it: each column's width, the order the columns stand
    // in, the sort column and its direction.
    TableLayout SaveLayout() const;
    // Applies a stored layout, fitted to the table's columns (FitLayout): a width of 0 or a
    // column the layout does not name keeps the default width; no order, declaration order.
    void RestoreLayout(const TableLayout& layout);

    // The width a column gets when no layout names it, from the font.
    int DefaultColumnWidth(int column) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Out of sight the rows are held (JobsTableModel::SetHeld): a load with another tab shown
    // does not work out thousands of rows no one sees.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void SetRowHeight();
    void ApplyLayout();
    void Activate(const QModelIndex& index);
    std::string JobNameAt(const QModelIndex& index) const;

    JobsSortProxy* proxy_;
    ProgressDelegate* progressDelegate_;
    JobsTableModel* rows_ = nullptr;
    TableLayout layout_; // what RestoreLayout was given, or what Detach saved
    ActivateHook activate_;
    ContextMenuHook contextMenu_;
};
