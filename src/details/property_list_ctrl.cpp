#include "property_list_ctrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

CPropertyListCtrl::CPropertyListCtrl(QWidget* parent)
    : QTableView(parent), rows_(new PropertyRows(this)), log_(new LogRowModel(this)) {
    setObjectName(QString("propertyList%1").arg(5454));
    setModel(rows_);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus); // the focus stays in the tree
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetRowHeight();
}

void CPropertyListCtrl::SetRowHeight() {
    // every row one line of text, as the item delegate measures it
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
}

void CPropertyListCtrl::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        SetRowHeight();
    }
}

void CPropertyListCtrl::ShowLog(bool log) {
    if (log == ShowingLog()) {
        return;
    }
    const int first = columnWidth(0);
    const int second = columnWidth(1);
    QItemSelectionModel* old = selectionModel();
    setModel(log ? static_cast<QAbstractItemModel*>(log_) : rows_);
    delete old; // setModel makes a new one and leaves the old one to us
    setColumnWidth(0, first);
    setColumnWidth(1, second);
}

void CPropertyListCtrl::SetColumnWidths(int width) {
    setColumnWidth(0, width * 1 / 3);
    setColumnWidth(1, width * 2 / 3);
}
