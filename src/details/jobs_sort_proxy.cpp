/*
 * Sorts and filters the jobs table by asking the JobsTableModel about source rows directly, and
 * translates between jobs and shown rows. With another kind of source model it falls back to Qt's
 * comparison by the sort role and keeps every row.
 */
#include "jobs_sort_proxy.h"

#include "jobs_table_model.h"

JobsSortProxy::JobsSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(JobsTableModel::kSortRole);
    setDynamicSortFilter(true); // a row whose key changes moves to its place
}

void JobsSortProxy::setSourceModel(QAbstractItemModel* source) {
    // Set before the base class takes the model, so a comparison or filter call made from there
    // already uses the new table.
    jobs_ = dynamic_cast<const JobsTableModel*>(source);
    QSortFilterProxyModel::setSourceModel(source);
}

int JobsSortProxy::JobAt(int proxyRow) const {
    if (proxyRow < 0 || proxyRow >= rowCount()) {
        return -1;
    }
    return mapToSource(index(proxyRow, 0)).row();
}

int JobsSortProxy::RowOfJob(int job) const {
    if (sourceModel() == nullptr || job < 0 || job >= sourceModel()->rowCount()) {
        return -1;
    }
    // A job that is filtered out maps to an invalid index, whose row is -1.
    return mapFromSource(sourceModel()->index(job, 0)).row();
}

bool JobsSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (jobs_ == nullptr) {
        return QSortFilterProxyModel::lessThan(left, right);
    }
    const int order = jobs_->Compare(left.column(), left.row(), right.row());
    if (order != 0) {
        return order < 0;
    }
    // Sorting descending asks lessThan(right, left): turning the tie round keeps queue order.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

void JobsSortProxy::SetFilter(std::string text) {
    if (text == filter_) {
        return;
    }
    filter_ = std::move(text);
    invalidateRowsFilter();
}

bool JobsSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const {
    return filter_.empty() || jobs_ == nullptr || jobs_->RowMatches(sourceRow, filter_);
}
