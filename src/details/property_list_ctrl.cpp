#include "property_list_ctrl.h"

#include <QHeaderView>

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
