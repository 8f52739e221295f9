#pragma once
// Paints the queue tree's items, with a drag's drop target drawn as a selected item, and says
// where an item's icon and label lie, so that hit-testing and painting agree.

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>

// An item's parts in the coordinates of the option's rectangle.
struct TreeItemParts {
    QRect item;  // from the item's left edge (where its icon's column begins) to the right
    QRect icon;  // from the item's left edge to where its text begins
    QRect label; // the text and its margins, however far the text runs
};

class TreeItemDelegate : public QStyledItemDelegate {
  public:
    // `dropTarget` is the tree's drop highlight; the delegate only reads it, and it outlives
    // the delegate.
    TreeItemDelegate(const QPersistentModelIndex& dropTarget, QObject* parent);

    // `option.rect` is the item's rectangle.
    TreeItemParts Parts(QStyleOptionViewItem option, const QModelIndex& index) const;
    // The item as the tree draws it, unselected, from its left edge to the end of its text.
    QPixmap Picture(QStyleOptionViewItem option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    const QPersistentModelIndex& dropTarget_;
};
