/*
 * Turns a dialog template, a plain table of items, into Qt widgets in two passes. The first makes
 * a widget per item and applies its styles; the second measures the captions in the dialog's font
 * and sets the geometry. The passes are tied together by index, controls[i] belonging to items[i],
 * and by a static edge being the parent of its control. The dialog's font must be set before the
 * second pass, which computes pixels once and does not follow a later change.
 */
#include "dialog_template.h"

#include "dialog_units.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {

bool Has(const DialogItem& item, ControlStyle style) {
    return (item.style & style) != 0;
}

// A picture is as large as its bitmap; a control the template gives no size is as large as its
// text.
bool OwnSize(const DialogItem& item) {
    return item.kind == ControlKind::Picture || (item.cx == 0 && item.cy == 0);
}

// A caption must fit its place. A hidden control is never seen and one sized to its text fits
// already; a text with an id is a value's placeholder, which the dialog fits itself.
bool IsCaption(const DialogItem& item) {
    if (Has(item, kHidden) || OwnSize(item)) {
        return false;
    }
    // Group box titles and push button texts are not counted, so a long one does not widen the
    // dialog.
    return item.kind == ControlKind::CheckBox || item.kind == ControlKind::RadioButton ||
           (item.kind == ControlKind::Text && item.id == 0);
}

QLabel* MakeText(const DialogItem& item, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Right alignment wins when both flags are set; with neither, the label keeps Qt's default,
    // left and vertically centred.
    if (Has(item, kRightAligned)) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (Has(item, kCentred)) {
        label->setAlignment(Qt::AlignCenter);
    }
    return label;
}

QWidget* MakeWidget(const DialogItem& item, QWidget* parent) {
    const QString text = QString::fromUtf8(item.text);
    switch (item.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::Text:
        return MakeText(item, text, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        if (Has(item, kDigitsOnly)) {
            // The pattern also matches an empty text, so the field can be cleared. The edit box is
            // the validator's parent and deletes it.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        }
        return edit;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, parent);
        if (item.kind == ControlKind::DefaultButton) {
            button->setDefault(true);
        }
        return button;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (Has(item, kExtendedSelection)) {
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        if (item.picture != nullptr) {
            picture->setPixmap(item.picture());
        }
        // Without a picture function the pixmap is null and the label ends up 0 by 0 pixels.
        picture->resize(picture->pixmap().size());
        return picture;
    }
    case ControlKind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setMidLineWidth(0);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        return frame;
    }
    }
    return new QWidget(parent); // not reached: every kind is made above
}

// The border of a static edge, which the control sits inside.
QFrame* MakeStaticEdge(QWidget& dialog) {
    auto* edge = new QFrame(&dialog);
    edge->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    edge->setLineWidth(1);
    return edge;
}

} // namespace

QString ControlName(int id) {
    return QString("control%1").arg(id);
}

QWidget* MakeControl(const DialogItem& item, QWidget& dialog) {
    QFrame* edge = Has(item, kStaticEdge) ? MakeStaticEdge(dialog) : nullptr;
    // With an edge, the control is the edge's child, not the dialog's; LayOutTemplate relies on
    // this when it places the edge through parentWidget().
    QWidget* w = MakeWidget(item, edge != nullptr ? edge : &dialog);
    if (item.id != 0) {
        w->setObjectName(ControlName(item.id));
    }
    if (Has(item, kNoTabStop)) {
        w->setFocusPolicy(Qt::ClickFocus);
    }
    // A picture already took its bitmap's size in MakeWidget.
    if (item.kind != ControlKind::Picture && OwnSize(item)) {
        w->adjustSize();
    }
    // Hiding the edge takes the control inside with it. To bring such a control back, show its
    // parent and enable the control itself.
    if (Has(item, kHidden)) {
        (edge != nullptr ? edge : w)->hide();
        w->setEnabled(false);
    }
    return w;
}

std::vector<QWidget*> MakeControls(QWidget& dialog, std::span<const DialogItem> items) {
    std::vector<QWidget*> controls;
    controls.reserve(items.size());
    // Qt's focus chain follows the order of construction, so this loop alone sets the tab order.
    for (const DialogItem& item : items) {
        controls.push_back(MakeControl(item, dialog));
    }
    return controls;
}

void LayOutTemplate(QWidget& dialog, const DialogTemplate& dialogTemplate,
                    const std::vector<QWidget*>& controls) {
    const QFont f = dialog.font();
    const std::span<const DialogItem> items = dialogTemplate.items;
    // Starting at 1 means the template can widen but never shrink.
    double stretch = 1.0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (IsCaption(items[i])) {
            const int room = DialogUnitsToPixels(f, 0, 0, items[i].cx, items[i].cy).width();
            // The worst caption decides: one that needs 120 pixels where the template gives 100
            // makes the factor 1.2, and a control 50 pixels wide then becomes 60.
            stretch =
                std::max(stretch, static_cast<double>(controls[i]->sizeHint().width()) / room);
        }
    }
    auto pixels = [&](int x, int y, int w, int h) {
        // Only x and width are stretched; rows keep their place and height.
        const QRect r = DialogUnitsToPixels(f, x, y, w, h);
        return QRect(static_cast<int>(std::lround(r.x() * stretch)), r.y(),
                     static_cast<int>(std::lround(r.width() * stretch)), r.height());
    };
    dialog.setFixedSize(pixels(0, 0, dialogTemplate.cx, dialogTemplate.cy).size());
    for (size_t i = 0; i < items.size(); ++i) {
        const DialogItem& c = items[i];
        QWidget* w = controls[i];
        const QRect r = pixels(c.x, c.y, c.cx, c.cy);
        // A control with its own size is only moved, since its template size may be zero.
        if (OwnSize(c)) {
            w->move(r.topLeft());
        } else if (Has(c, kStaticEdge)) {
            w->parentWidget()->setGeometry(r);
            // Relative to the edge: one pixel is left free on each side for the border, so a place
            // 100 wide holds a control 98 wide.
            w->setGeometry(1, 1, r.width() - 2, r.height() - 2);
        } else {
            w->setGeometry(r);
        }
    }
}

std::vector<QWidget*> BuildTemplate(QWidget& dialog, const DialogTemplate& dialogTemplate) {
    // The widgets have to exist first, because the layout reads their size hints.
    std::vector<QWidget*> controls = MakeControls(dialog, dialogTemplate.items);
    LayOutTemplate(dialog, dialogTemplate, controls);
    return controls;
}
