// The dialog-template factory with real widgets: the widget each kind makes with its name and
// text, what each style does to it, and how a template is laid out for a font wider than the
// one it was drawn for.

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using enum ControlKind;

// Twelve by nine pixels, while the items that use it give 11 by 10 dialog units, so the size check
// below can tell the bitmap's size from the template's. It is a function and not a constant
// because a QPixmap can only be made once the application object exists, and static initialisation
// runs before that.
QPixmap TwelveByNine() {
    QPixmap pm(12, 9);
    // A new QPixmap starts with undefined contents until it is filled.
    pm.fill(Qt::red);
    return pm;
}

// The text a widget shows, whatever its class.
QString Shown(const QWidget* w) {
    // QAbstractButton covers push buttons, check boxes and radio buttons in one branch.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text();
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        return g->title();
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text();
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        return e->text();
    }
    // A plain frame, a list and a progress bar end here with a null string. Qt treats a null
    // string as equal to an empty one, so the frame's "" still matches.
    return {};
}

// Id 0 stands for a control that is never looked up: it must stay without an object name, while id
// 1085 must give "control1085".
TEST(DialogTemplate, EachKindMakesItsWidgetNamedAfterItsId) {
    struct Case {
        DialogItem item;
        const char* className;
    } cases[] = {
        {{0, GroupBox, " Box ", 1, 1, 80, 40}, "QGroupBox"},
        {{0, Text, "Rate:", 1, 1, 20, 8}, "QLabel"},
        {{1085, CheckBox, "&Enabled", 1, 1, 40, 10}, "QCheckBox"},
        {{1103, RadioButton, "&Above", 1, 1, 40, 10}, "QRadioButton"},
        {{1101, Edit, "", 1, 1, 60, 14}, "QLineEdit"},
        {{1070, Button, "&Browse...", 1, 1, 40, 14}, "QPushButton"},
        {{1, DefaultButton, "OK", 1, 1, 50, 14}, "QPushButton"},
        {{1080, ListBox, "", 1, 1, 60, 60}, "QListWidget"},
        {{1076, ProgressBar, "Progress1", 1, 1, 80, 13}, "QProgressBar"},
        {{0, Picture, "", 1, 1, 11, 10, 0, &TwelveByNine}, "QLabel"},
        {{1031, Frame, "", 1, 1, 80, 40}, "QFrame"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no two cases share ids; as the parent it also deletes the
        // control at the end of the pass.
        QDialog dialog;
        QWidget* w = MakeControl(c.item, dialog);
        // Stops the whole test, not just this case, because the lines below dereference the
        // widget.
        ASSERT_NE(w, nullptr);
        // This compares the exact class name, so a subclass with its own Q_OBJECT would fail here
        // although qobject_cast would accept it.
        EXPECT_STREQ(w->metaObject()->className(), c.className) << c.item.text;
        // Holds because no item in this table has kStaticEdge; with that style the parent is a
        // frame in between.
        EXPECT_EQ(w->parentWidget(), &dialog);
        const QString name = c.item.id == 0 ? QString() : QString("control%1").arg(c.item.id);
        EXPECT_EQ(w->objectName(), name) << c.className;
        if (c.item.id != 0) {
            EXPECT_EQ(FindControl(dialog, c.item.id), w);
        }
        // Shown has no branch for these two kinds. The bar's "Progress1" would be compared with an
        // empty string and fail.
        if (c.item.kind != ListBox && c.item.kind != ProgressBar) {
            EXPECT_EQ(Shown(w), QString::fromUtf8(c.item.text)) << c.className;
        }
        // Checked both ways: OK must be the default button and Browse must not.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->isDefault(), c.item.kind == DefaultButton) << c.item.text;
        }
        // The dialog is never shown, so isVisible would be false for each control; isHidden tells
        // whether the control itself was hidden.
        EXPECT_FALSE(w->isHidden()) << c.className;
        EXPECT_TRUE(w->isEnabled()) << c.className;
    }
}

// Several rows come in pairs, one with the flag and one without, so a style applied to the whole
// kind by mistake fails in the second row.
TEST(DialogTemplate, WhatEachStyleDoes) {
    struct Case {
        const char* what;
        DialogItem item;
        std::function<void(QWidget& w)> check;
    } cases[] = {
        {"hidden and disabled",
         {1078, Text, "888:88:88", 1, 1, 30, 8, kHidden},
         [](QWidget& w) {
             // One flag has both effects, so code that later shows such a control must enable it
             // as well.
             EXPECT_TRUE(w.isHidden());
             EXPECT_FALSE(w.isEnabled());
         }},
        {"reached by its mnemonic",
         {1104, RadioButton, "&Below", 1, 1, 35, 10, kNoTabStop},
         [](QWidget& w) { EXPECT_EQ(w.focusPolicy(), Qt::ClickFocus); }},
        {"a tab stop otherwise",
         {1094, RadioButton, "Long", 1, 1, 35, 10},
         [](QWidget& w) { EXPECT_EQ(w.focusPolicy() & Qt::TabFocus, Qt::TabFocus); }},
        {"digits only",
         {1090, Edit, "", 1, 1, 34, 14, kDigitsOnly},
         [](QWidget& w) {
             auto& edit = static_cast<QLineEdit&>(w);
             // Typed key by key, because QLineEdit's setText is not held to a validator. The 'a'
             // and the '-' are dropped singly and the digits around them stay: "1a2-3" gives
             // "123".
             QTest::keyClicks(&edit, "1a2-3");
             EXPECT_EQ(edit.text(), "123");
         }},
        {"any text otherwise",
         {1101, Edit, "", 1, 1, 34, 14},
         [](QWidget& w) {
             auto& edit = static_cast<QLineEdit&>(w);
             QTest::keyClicks(&edit, "a/b.txt");
             EXPECT_EQ(edit.text(), "a/b.txt");
         }},
        {"right-aligned",
         {1079, Text, "100", 1, 1, 13, 8, kRightAligned},
         [](QWidget& w) {
             EXPECT_EQ(static_cast<QLabel&>(w).alignment(), Qt::AlignRight | Qt::AlignVCenter);
         }},
        {"centred",
         {0, Text, "Release 2.0", 1, 1, 169, 8, kCentred},
         [](QWidget& w) { EXPECT_EQ(static_cast<QLabel&>(w).alignment(), Qt::AlignCenter); }},
        {"a text is never markup",
         {1084, Text, "<b>Message</b>", 1, 1, 100, 8},
         [](QWidget& w) { EXPECT_EQ(static_cast<QLabel&>(w).textFormat(), Qt::PlainText); }},
        {"a list selects one row",
         {1080, ListBox, "", 1, 1, 60, 60},
         [](QWidget& w) {
             auto& list = static_cast<QListWidget&>(w);
             EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
             EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
         }},
        {"or several",
         {1080, ListBox, "", 1, 1, 60, 60, kExtendedSelection},
         [](QWidget& w) {
             EXPECT_EQ(static_cast<QListWidget&>(w).selectionMode(),
                       QAbstractItemView::ExtendedSelection);
         }},
        {"a bar from 0 to 100 without a text",
         {1076, ProgressBar, "Progress1", 1, 1, 80, 13},
         [](QWidget& w) {
             auto& bar = static_cast<QProgressBar&>(w);
             EXPECT_EQ(bar.minimum(), 0);
             EXPECT_EQ(bar.maximum(), 100);
             EXPECT_FALSE(bar.isTextVisible());
         }},
        {"the mouse passes through a frame",
         {1031, Frame, "", 1, 1, 80, 40},
         [](QWidget& w) { EXPECT_TRUE(w.testAttribute(Qt::WA_TransparentForMouseEvents)); }},
        {"a picture is as large as its bitmap",
         {0, Picture, "", 1, 1, 11, 10, 0, &TwelveByNine},
         [](QWidget& w) { EXPECT_EQ(w.size(), QSize(12, 9)); }},
        {"a text without a size takes its own",
         {0, Text, "Midnight", 1, 1, 0, 0},
         [](QWidget& w) { EXPECT_EQ(w.size(), w.sizeHint()); }},
        {"a static edge round a button",
         {1032, Button, "Sunday", 1, 1, 48, 14, kStaticEdge},
         [](QWidget& w) {
             // MakeControl returns the button, not the frame round it. QDialog is not a QFrame, so
             // the cast gives null if the button sits directly in the dialog.
             auto* edge = qobject_cast<QFrame*>(w.parentWidget());
             ASSERT_NE(edge, nullptr);
             EXPECT_EQ(edge->frameStyle(), QFrame::Panel | QFrame::Sunken);
             // The layout test below relies on this one pixel when it works out the button's place
             // inside the edge.
             EXPECT_EQ(edge->frameWidth(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog;
        QWidget* w = MakeControl(c.item, dialog);
        ASSERT_NE(w, nullptr);
        // An ASSERT inside a check only leaves that lambda, so the loop goes on with the next
        // case.
        c.check(*w);
    }
}

// Places and the dialog's size in pixels, from the template at the dialog's font: exactly so
// when every caption fits, widened evenly when one does not.
TEST(DialogTemplate, LayOutWidensOnlyForACaptionThatDoesNotFit) {
    // Declared before the cases so that its characters outlive the pointers given to their items.
    // Ten horizontal dialog units are about two and a half average characters, far too few for
    // sixty.
    const std::string wide(60, 'W');
    struct Case {
        const char* what;
        DialogItem item; // at 20,30
        bool widens;
    } cases[] = {
        {"a check box that fits", {1086, CheckBox, "On", 20, 30, 60, 10}, false},
        {"a check box too narrow", {1086, CheckBox, wide.c_str(), 20, 30, 10, 10}, true},
        {"a radio button too narrow", {1103, RadioButton, wide.c_str(), 20, 30, 10, 10}, true},
        {"a fixed text too narrow", {0, Text, wide.c_str(), 20, 30, 10, 10}, true},
        // the value's own business: it fits itself to what it is given
        {"a value's placeholder", {1084, Text, wide.c_str(), 20, 30, 10, 10}, false},
        {"a hidden text", {0, Text, wide.c_str(), 20, 30, 10, 10, kHidden}, false},
        {"a group box's title", {0, GroupBox, wide.c_str(), 20, 30, 10, 10}, false},
        {"a button", {1070, Button, wide.c_str(), 20, 30, 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog;
        // The tested item comes first, as controls[0]. The other two are in each case: "Midnight"
        // has no width to be too narrow for, so it must not widen the dialog.
        const DialogItem items[] = {
            c.item,
            {0, Text, "Midnight", 60, 8, 0, 0},
            {1032, Button, "Sunday", 40, 50, 48, 14, kStaticEdge},
        };
        const std::vector<QWidget*> controls = BuildTemplate(dialog, {100, 80, items});
        ASSERT_EQ(controls.size(), 3u);
        // Read after the build, so the expected pixels come from the font the dialog ended up
        // with.
        const QFont f = dialog.font();
        const QRect exact = DialogUnitsToPixels(f, c.item.x, c.item.y, c.item.cx, c.item.cy);
        const QSize size = DialogUnitsToPixels(f, 0, 0, 100, 80).size();
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // a fixed size
        QWidget* w = controls[0];
        if (c.widens) {
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_GT(dialog.width(), size.width());
            // in proportion: the place's left edge and width grow alike, heights stay
            const double stretch = static_cast<double>(dialog.width()) / size.width();
            // If 100 units are 200 pixels and the caption needs 600, its place of 20 pixels must
            // grow at least 30 times: the dialog to 6000 and the left edge from 40 to 1200.
            // Widening the control alone would leave the left edge at 40. One pixel is allowed for
            // rounding.
            EXPECT_NEAR(w->x(), exact.x() * stretch, 1.0);
            EXPECT_NEAR(w->width(), exact.width() * stretch, 1.0);
            EXPECT_EQ(dialog.height(), size.height());
            EXPECT_EQ(w->geometry().top(), exact.top());
        } else {
            EXPECT_EQ(dialog.size(), size);
            // Exact equality, with no rounding allowance; the hidden text must be placed too.
            EXPECT_EQ(w->geometry(), exact);
            // a text sized to itself keeps its size at its place
            EXPECT_EQ(controls[1]->pos(), DialogUnitsToPixels(f, 60, 8, 0, 0).topLeft());
            EXPECT_EQ(controls[1]->size(), controls[1]->sizeHint());
            // the edge takes the place, the button its inside
            const QRect edged = DialogUnitsToPixels(f, 40, 50, 48, 14);
            EXPECT_EQ(controls[2]->parentWidget()->geometry(), edged);
            // Relative to the edge, not the dialog: in a place of 96 by 28 the button starts at
            // 1,1 and measures 94 by 26.
            EXPECT_EQ(controls[2]->geometry(), QRect(1, 1, edged.width() - 2, edged.height() - 2));
        }
    }
}

} // namespace
