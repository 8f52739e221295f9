#pragma once
// Dialog templates are laid out in dialog units: a quarter of the font's average character
// width across, an eighth of its height down. This turns them into pixels for a given font.

#include <QFont>
#include <QRect>

#include <vector>

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

class QWidget;

// One control of a dialog template: the widget made for it and its place in dialog units.
// `caption` marks a control whose text must fit its place (a label, a check box, a radio
// button).
struct TemplateControl {
    QWidget* widget;
    int x, y, width, height;
    bool caption;
};

// Sizes `dialog` to its template (`width` by `height` dialog units) and places the controls.
// Templates were drawn for a narrower font than ours: where a caption would not fit, the whole
// template widens evenly until every caption does, so positions keep their proportions and no
// text is cut.
void LayOutTemplate(QWidget& dialog, int width, int height,
                    const std::vector<TemplateControl>& controls);
