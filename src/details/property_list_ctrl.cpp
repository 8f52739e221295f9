#include "property_list_ctrl.h"

#include "res/resource_ids.h"
#include "tree/queue_tree_model.h"

#include <QBrush>
#include <QHeaderView>

void PropertyRows::EndBatch() {
    batching_ = false;
    if (pending_.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
    if (rows_.empty()) {
        rows_.swap(pending_);
    } else {
        rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
                     std::make_move_iterator(pending_.end()));
    }
    pending_.clear();
    endInsertRows();
}

int PropertyRows::Add(Row row) {
    const int position = Count();
    if (batching_) {
        pending_.push_back(std::move(row));
    } else {
        beginInsertRows(QModelIndex(), position, position);
        rows_.push_back(std::move(row));
        endInsertRows();
    }
    return position;
}

void PropertyRows::RemoveAll() {
    // one reset for all rows, no notice per row
    beginResetModel();
    rows_.clear();
    pending_.clear();
    endResetModel();
}

const PropertyRows::Row& PropertyRows::At(int i) const {
    const size_t n = rows_.size();
    return static_cast<size_t>(i) < n ? rows_[static_cast<size_t>(i)]
                                      : pending_[static_cast<size_t>(i) - n];
}

int PropertyRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PropertyRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PropertyRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const Row& row = rows_[static_cast<size_t>(index.row())];
        return NameToDisplay(index.column() == 0 ? row.property : row.value);
    }
    if (role == Qt::ForegroundRole) {
        return QBrush(QColor(0, 0, 255));
    }
    return {};
}

QVariant PropertyRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == 0 ? QStringLiteral("PROPERTY") : QStringLiteral("VALUE");
    }
    return {};
}

CPropertyListCtrl::CPropertyListCtrl(QWidget* parent)
    : QTreeView(parent), rows_(new PropertyRows(this)) {
    setObjectName(QString("propertyList%1").arg(5454));
    setModel(rows_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus); // the focus stays in the tree
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CPropertyListCtrl::SetColumnWidths(int width) {
    setColumnWidth(0, width * 1 / 3);
    setColumnWidth(1, width * 2 / 3);
}
