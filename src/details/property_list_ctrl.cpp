#include "property_list_ctrl.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// Relative luminance and contrast ratio as the accessibility guidelines define them. Pure blue
// on white is 8.6:1; 7:1 is what they ask of text at their stricter level.
constexpr double kReadableContrast = 7.0;
// The lightest tint tried: lighter still, it would read as white rather than blue.
constexpr int kLightestTint = 200;
// Error rows stand out by their red as much as they are read: the guidelines' level for body
// text (4.5:1) keeps it nearly pure red on white, where 7:1 would darken it towards brown.
constexpr double kErrorContrast = 4.5;
// The darkest red tried: darker still, it would read as brown or black rather than red.
constexpr int kDarkestRed = 128;
// How much of the highlight a found row's background takes.
constexpr int kFoundAlpha = 72;

double Luminance(const QColor& c) {
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

CPropertyListCtrl::CPropertyListCtrl(QWidget* parent)
    : QTableView(parent), rows_(new PropertyRows(this)), log_(new LogRowModel(this)),
      copy_(new QShortcut(QKeySequence::Copy, this)) {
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
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0) {
            FitValueColumn(); // the operator dragged PROPERTY: VALUE takes what is left
        }
    });
    SetRowHeight();
    SetTextColor();
    // a window shortcut, as the focus stays in the tree; a text field with the focus keeps its
    // own Ctrl+C, and a hidden list has none
    copy_->setContext(Qt::WindowShortcut);
    copy_->setEnabled(false);
    connect(copy_, &QShortcut::activated, this, [this] { CopySelectedRows(); });
    connect(log_, &QAbstractItemModel::modelReset, this, [this] { UpdateCopy(); });
}

QColor CPropertyListCtrl::TextColor(const QColor& base) {
    const QColor blue(0, 0, 255);
    QColor best = blue;
    double bestContrast = Contrast(blue, base);
    // Mixed towards white step by step, the blue gets lighter, which only helps on a dark base;
    // the first that reads is the darkest readable one. Where none reads (a middle grey), the
    // one that reads best.
    for (int v = 1; v <= kLightestTint && bestContrast < kReadableContrast; ++v) {
        const QColor tint(v, v, 255);
        const double contrast = Contrast(tint, base);
        if (contrast > bestContrast) {
            best = tint;
            bestContrast = contrast;
        }
    }
    return best;
}

QColor CPropertyListCtrl::ErrorColor(const QColor& base) {
    QColor best(255, 0, 0);
    double bestContrast = Contrast(best, base);
    // Each step away from pure red both ways: darker reds help on a light base, lighter ones
    // (mixed towards white) on a dark one; the first that reads is the nearest to pure red.
    const int steps = std::max(255 - kDarkestRed, kLightestTint);
    for (int step = 1; step <= steps && bestContrast < kErrorContrast; ++step) {
        const QColor darker(std::max(255 - step, kDarkestRed), 0, 0);
        const QColor lighter(255, std::min(step, kLightestTint), std::min(step, kLightestTint));
        for (const QColor& c : {darker, lighter}) {
            const double contrast = Contrast(c, base);
            if (contrast > bestContrast) {
                best = c;
                bestContrast = contrast;
            }
        }
    }
    return best;
}

QColor CPropertyListCtrl::FoundColor(const QColor& highlight) {
    QColor found = highlight;
    found.setAlpha(kFoundAlpha);
    return found;
}

void CPropertyListCtrl::SetTextColor() {
    // Both row models leave the colour to the list's palette. Setting the same colour again
    // changes nothing and sends no further notice.
    QPalette p = palette();
    const QColor text = TextColor(p.color(QPalette::Base));
    if (p.color(QPalette::Text) != text) {
        p.setColor(QPalette::Text, text);
        setPalette(p);
    }
    log_->SetColors(ErrorColor(p.color(QPalette::Base)), FoundColor(p.color(QPalette::Highlight)));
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
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        SetTextColor();
    }
}

void CPropertyListCtrl::resizeEvent(QResizeEvent* event) {
    // also told when the viewport alone changes, as when a scroll bar comes or goes
    QTableView::resizeEvent(event);
    FitValueColumn();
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
    // a log's rows are chosen several at a time, to be copied
    setSelectionMode(log ? QAbstractItemView::ExtendedSelection
                         : QAbstractItemView::SingleSelection);
    setColumnWidth(0, first);
    setColumnWidth(1, second);
    FitValueColumn();
    UpdateCopy();
}

void CPropertyListCtrl::SetColumnWidths(int width) {
    valueWidth_ = width * 2 / 3;
    setColumnWidth(0, width * 1 / 3);
    FitValueColumn();
}

void CPropertyListCtrl::FitValueColumn() {
    if (valueWidth_ > 0) {
        setColumnWidth(1, std::max(valueWidth_, viewport()->width() - columnWidth(0)));
    }
}

QString CPropertyListCtrl::SelectedRowsText() const {
    if (!ShowingLog()) {
        return {};
    }
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            rows.push_back(r);
        }
    }
    // the ranges come in the order they were chosen, and a row chosen twice is one row
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return log_->RowsText(rows);
}

bool CPropertyListCtrl::CopySelectedRows() {
    const QString text = SelectedRowsText();
    if (text.isEmpty()) {
        return false;
    }
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void CPropertyListCtrl::SelectRow(int row) {
    const QModelIndex at = model()->index(row, 0);
    if (!at.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    executeDelayedItemsLayout();
    // A horizontal scroll bar that the layout still owes (the value column wider than the view
    // since a vertical one came) would cover the bottom rows: they count as out of view.
    QRect inView = viewport()->rect();
    if (!horizontalScrollBar()->isVisible() &&
        horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        inView.setBottom(inView.bottom() - horizontalScrollBar()->sizeHint().height());
    }
    const QRect shown = visualRect(at);
    if (!inView.contains(shown.topLeft()) || !inView.contains(shown.bottomLeft())) {
        scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
}

void CPropertyListCtrl::UpdateCopy() {
    copy_->setEnabled(ShowingLog() && selectionModel() != nullptr &&
                      selectionModel()->hasSelection());
}

void CPropertyListCtrl::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    UpdateCopy();
}

void CPropertyListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (onCurrentRowChanged && current.row() != previous.row()) {
        onCurrentRowChanged();
    }
}
