#include "tree_item_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

TreeItemDelegate::TreeItemDelegate(const QPersistentModelIndex& dropTarget, QObject* parent)
    : QStyledItemDelegate(parent), dropTarget_(dropTarget) {}

TreeItemParts TreeItemDelegate::Parts(QStyleOptionViewItem option, const QModelIndex& index) const {
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The style's text rectangle runs to the item's right edge; the label ends with the text,
    // drawn one margin in from each side.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;

    TreeItemParts parts;
    parts.item = option.rect;
    parts.icon = QRect(option.rect.left(), option.rect.top(),
                       std::max(0, text.left() - option.rect.left()), option.rect.height());
    parts.label = QRect(text.left(), option.rect.top(), width, option.rect.height());
    return parts;
}

QPixmap TreeItemDelegate::Picture(QStyleOptionViewItem option, const QModelIndex& index) const {
    // The picture shows the whole name, however the row is cut by the viewport or the style's
    // margins: as wide as the label reaches or as the style says the item needs, whichever is
    // more, and never elided.
    const TreeItemParts parts = Parts(option, index);
    const int width =
        std::max(parts.label.right() + 1 - parts.item.left(), sizeHint(option, index).width());
    const QSize size(width, parts.item.height());
    QPixmap picture(size);
    picture.fill(option.palette.color(QPalette::Base));
    QPainter painter(&picture);
    option.rect = QRect(QPoint(0, 0), size);
    option.textElideMode = Qt::ElideNone;
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(&painter, option, index);
    painter.setPen(option.palette.color(QPalette::Mid));
    painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return picture;
}

void TreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (dropTarget_.isValid() && dropTarget_ == index) {
        QStyleOptionViewItem target = option;
        target.state |= QStyle::State_Selected | QStyle::State_Active;
        QStyledItemDelegate::paint(painter, target, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}
