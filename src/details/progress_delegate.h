#pragma once
// ProgressDelegate: draws a cell as a progress bar carrying its text ("30%"), the bar drawn by
// the style as it draws its own progress bars. The percent comes from the cell's
// JobsTableModel::kPercentRole; a cell without one (no progress known yet) shows only its
// background.

#include <QStyledItemDelegate>

class ProgressDelegate : public QStyledItemDelegate {
  public:
    explicit ProgressDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
