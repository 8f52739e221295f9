#include "dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height) {
    const QFontMetrics metrics(font);
    // the average width of the letters, as the dialog manager measures it
    const int baseX = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
    // Kept even, so that ten dialog units are a whole number of pixels: controls laid out in
    // steps of ten units (the schedule grid's hour buttons) then stay on the grid that is drawn
    // with integer divisions beside them, whatever the font.
    const int evenX = (baseX + 1) / 2 * 2;
    const int baseY = metrics.height();
    return QRect(x * evenX / 4, y * baseY / 8, width * evenX / 4, height * baseY / 8);
}

void LayOutTemplate(QWidget& dialog, int width, int height,
                    const std::vector<TemplateControl>& controls) {
    const QFont f = dialog.font();
    double stretch = 1.0;
    for (const TemplateControl& c : controls) {
        if (c.caption) {
            const int room = DialogUnitsToPixels(f, 0, 0, c.width, c.height).width();
            stretch = std::max(stretch, static_cast<double>(c.widget->sizeHint().width()) / room);
        }
    }
    auto pixels = [&](int x, int y, int w, int h) {
        const QRect r = DialogUnitsToPixels(f, x, y, w, h);
        return QRect(static_cast<int>(std::lround(r.x() * stretch)), r.y(),
                     static_cast<int>(std::lround(r.width() * stretch)), r.height());
    };
    dialog.setFixedSize(pixels(0, 0, width, height).size());
    for (const TemplateControl& c : controls) {
        c.widget->setGeometry(pixels(c.x, c.y, c.width, c.height));
    }
}
