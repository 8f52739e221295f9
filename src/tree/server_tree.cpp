#include "server_tree.h"

#include "res/resource_ids.h"

#include <QHeaderView>
#include <QKeyEvent>

CServerTree::CServerTree(QWidget* parent)
    : QTreeView(parent), items_(new QueueTreeModel(this)),
      timers_(this, [this](int id) { OnTimer(id); }) {
    setHeaderHidden(true);
    setModel(items_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // expand buttons and connecting lines, but none at the root level: the root has no button
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setUniformRowHeights(true); // half a million rows lay out without measuring each
    setIconSize(QSize(16, 16));
    setIndentation(19);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (onSelectionChanged) {
                    onSelectionChanged(current);
                }
            });
}

void CServerTree::DeleteAllItems() {
    items_->Clear();
}

QModelIndex CServerTree::SelectedItem() const {
    return selectionModel()->currentIndex();
}

void CServerTree::SelectItem(const QModelIndex& index) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid()) {
        scrollTo(index);
    }
}

void CServerTree::OnInitialUpdate(const std::function<void()>& postFocusCommand) {
    postFocusCommand();
    timers_.SetTimer(ids::kDragScrollTimer, 100);
}

void CServerTree::OnTimer(int /*id*/) {
    // drag scrolling arrives with job reordering; nothing to scroll without a drag
}

void CServerTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        if (onDeleteKey) {
            onDeleteKey();
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
