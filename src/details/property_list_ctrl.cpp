#include "property_list_ctrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// Relative luminance and contrast ratio as the accessibility guidelines define them. Pure blue
// on white is 8.6:1; 7:1 is what they ask of text at their stricter level.
constexpr double kReadableContrast = 7.0;
// The lightest tint tried: lighter still, it would read as white rather than blue.
constexpr int kLightestTint = 200;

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
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0) {
            FitValueColumn(); // the operator dragged PROPERTY: VALUE takes what is left
        }
    });
    SetRowHeight();
    SetTextColor();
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

void CPropertyListCtrl::SetTextColor() {
    // Both row models leave the colour to the list's palette. Setting the same colour again
    // changes nothing and sends no further notice.
    QPalette p = palette();
    const QColor text = TextColor(p.color(QPalette::Base));
    if (p.color(QPalette::Text) != text) {
        p.setColor(QPalette::Text, text);
        setPalette(p);
    }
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
    setColumnWidth(0, first);
    setColumnWidth(1, second);
    FitValueColumn();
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
