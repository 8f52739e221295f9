/*
 * Paints a cell in two passes through one style: the ordinary item with its text taken out, then,
 * if the model gives a usable percent, a progress bar on top carrying that text.
 */
#include "progress_delegate.h"

#include "jobs_table_model.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

ProgressDelegate::ProgressDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // the cell's background and selection as any cell has them, without its text
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QVariant percent = index.data(JobsTableModel::kPercentRole);
    // A negative percent counts as no progress, just like a missing one.
    if (!percent.isValid() || percent.toInt() < 0) {
        return;
    }
    QStyleOptionProgressBar bar;
    if (widget != nullptr) {
        // Fills in the whole widget's rectangle, state and palette, so the cell's own values must
        // be set after it.
        bar.initFrom(widget);
    }
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.state =
        (option.state & (QStyle::State_Enabled | QStyle::State_Active)) | QStyle::State_Horizontal;
    bar.direction = option.direction;
    bar.fontMetrics = option.fontMetrics;
    bar.palette = option.palette;
    bar.minimum = 0;
    bar.maximum = 100;
    // Only the bar is limited: 130 fills it as 100 does, while the text keeps its own wording.
    bar.progress = std::clamp(percent.toInt(), 0, 100);
    bar.text = text;
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}
