#pragma once
// JobsSortProxy: the jobs table as the operator sorted it. Over a JobsTableModel it sorts by
// the model's own order of each column (JobsTableModel::Compare), without making a value per
// comparison; rows a column does not tell apart stay in queue order, whichever way it sorts.
// Sorted by "#" ascending it is the queue's order. Rows the operator filters out will be
// dropped here too (filterAcceptsRow), so the view keeps one proxy between it and the rows.

#include <QSortFilterProxyModel>

class JobsTableModel;

class JobsSortProxy : public QSortFilterProxyModel {
  public:
    explicit JobsSortProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    // The job (the source row) shown at a row of the proxy, or -1.
    int JobAt(int proxyRow) const;
    // The proxy row that shows a job, or -1.
    int RowOfJob(int job) const;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    const JobsTableModel* jobs_ = nullptr;
};
