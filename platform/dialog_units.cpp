#include "dialog_units.h"

#include <QFontMetrics>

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
