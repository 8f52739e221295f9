#pragma once
// JobsSortProxy: the jobs table as the operator sorted it. Over a JobsTableModel it sorts by
// the model's own order of each column (JobsTableModel::Compare), without making a value per
// comparison; rows a column does not tell apart stay in queue order, whichever way it sorts.
// Sorted by "#" ascending it is the queue's order. Rows the operator filters out will be
// dropped here too (filterAcceptsRow), so the view keeps one proxy between it and the rows.

#include <QSortFilterProxyModel>

#include <string>

class JobsTableModel;

class JobsSortProxy : public QSortFilterProxyModel {
  public:
    explicit JobsSortProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    // The job (the source row) shown at a row of the proxy, or -1.
    int JobAt(int proxyRow) const;
    // The proxy row that shows a job, or -1.
    int RowOfJob(int job) const;

    // The operator's filter (JobMatchesFilter): the rows whose job it does not keep are left
    // out. Empty keeps every row.
    void SetFilter(std::string text);
    const std::string& Filter() const { return filter_; }

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const JobsTableModel* jobs_ = nullptr;
    std::string filter_;
};
