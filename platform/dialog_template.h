#pragma once
// A dialog built from its template. The template is data: each control's id, kind, text and
// place in dialog units, in tab order, as the dialog was drawn. One factory makes the widget of
// every kind, names it after its id and lays the template out for the dialog's font; a dialog
// then finds its controls by id and wires them up, the way it handles the controls' messages.

#include <QString>
#include <QWidget>

#include <span>
#include <vector>

class QPixmap;

enum class ControlKind {
    GroupBox,
    Text,          // a static text, shown as it stands, never as markup
    CheckBox,      // an automatic check box
    RadioButton,   // an automatic radio button
    Edit,          // a one-line edit box that scrolls sideways
    Button,        // a push button
    DefaultButton, // the push button Enter presses
    ListBox,       // no horizontal scroll bar; one row selected at a time unless extended
    ProgressBar,   // range 0 to 100, without a text
    Picture,       // a bitmap at the template's place, as large as the bitmap itself
    Frame,         // an etched frame; the mouse passes through it to the dialog
};

// The template's styles beyond the kind, combined with |.
enum ControlStyle : unsigned {
    kHidden = 1u << 0,            // hidden and disabled, out of the operator's reach
    kNoTabStop = 1u << 1,         // reached by its mnemonic or the mouse, not by Tab
    kDigitsOnly = 1u << 2,        // an edit box that takes digits only
    kRightAligned = 1u << 3,      // a text against its right edge; left when neither is given
    kCentred = 1u << 4,           // a text in the middle of its place
    kStaticEdge = 1u << 5,        // a sunken one-pixel border round the control
    kExtendedSelection = 1u << 6, // a list box: click, Shift and Ctrl select several rows
};

// One control of a template. A control without a size (cx and cy 0) takes the size its text
// needs, at its place.
struct DialogItem {
    int id; // 0: a control nobody addresses, which has no object name
    ControlKind kind;
    const char* text;
    int x, y, cx, cy; // dialog units
    unsigned style = 0;
    QPixmap (*picture)() = nullptr; // draws a Picture's bitmap; the dialog knows its bitmaps
};

struct DialogTemplate {
    int cx, cy; // the dialog's size in dialog units
    std::span<const DialogItem> items;
};

// "control" followed by the id: the object name by which the dialog and the tests find the
// control of that id.
QString ControlName(int id);

template <typename W = QWidget>
W* FindControl(const QWidget& dialog, int id) {
    return dialog.findChild<W*>(ControlName(id));
}

// The widget of `item` on `dialog` with the item's text, styles and object name, not yet placed
// unless it takes its own size (then it has that size already).
QWidget* MakeControl(const DialogItem& item, QWidget& dialog);

// Every item's widget, in the template's order, which is the tab order.
std::vector<QWidget*> MakeControls(QWidget& dialog, std::span<const DialogItem> items);

// Sizes `dialog` to its template and places `controls`, made from its items in their order.
// Templates were drawn for a narrower font than ours: where a caption would not fit, the whole
// template widens evenly until every caption does, so positions keep their proportions and no
// text is cut. A caption is the text of a check box, a radio button or a text without an id;
// a text with an id holds a value the dialog puts in and fits itself.
void LayOutTemplate(QWidget& dialog, const DialogTemplate& dialogTemplate,
                    const std::vector<QWidget*>& controls);

// MakeControls, then LayOutTemplate: the dialog's controls in the template's order.
std::vector<QWidget*> BuildTemplate(QWidget& dialog, const DialogTemplate& dialogTemplate);
