/*
 * Draws the program's pictures with QPainter on transparent canvases, in coordinates laid out for
 * a 16-unit square, except the drag sign, which has its own 20-pixel one. Tree images are drawn at
 * first request and kept, while tool-bar images and the larger icon sizes are drawn anew at each
 * call. The manager's picture has one drawing that serves both the tree and the application icon,
 * so a change to it shows in both. QPixmap needs a running QGuiApplication, so nothing is drawn
 * during static initialisation.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>

namespace {

// Sets the canvas only: the shapes below use literal coordinates, so a larger value would add
// empty space and not enlarge the pictures.
constexpr int kSize = 16;

// The fill is needed because a new QPixmap starts with undefined content.
QPixmap Blank() {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    return pm;
}

// Outline and lit face derive from the one colour by scaling its brightness: a grey of 40 gets an
// outline near 25 and a face near 56. Pure black would stay black and lose its face.
void Pyramid(QPainter& p, QColor color) {
    QPolygonF shape({QPointF(8, 1.5), QPointF(14.5, 14), QPointF(1.5, 14)});
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawPolygon(shape);
    // a lit face, so it reads as a pyramid and not a flat triangle
    p.setBrush(color.lighter(140));
    p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(8, 14), QPointF(1.5, 14)}));
}

// Callers pass edges at half units, so the one-unit pen fills whole pixels: an edge at 2.5 covers
// 2 to 3.
void Box(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(175, 175, 175));
    p.drawRect(r);
    p.setPen(QPen(QColor(235, 235, 235), 1));
    p.drawLine(r.topLeft() + QPointF(1, 1), r.topRight() + QPointF(-1, 1));
}

// The connecting line drawn on the left of the server images.
void Line(QPainter& p) {
    // This dotted pen stays set in the painter, so each case that calls Line sets its own pen
    // afterwards.
    p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    p.drawLine(QPointF(0.5, 8), QPointF(5, 8));
}

QPixmap Draw(int index) {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (index) {
    case 0:
        Box(p, QRectF(2.5, 3.5, 11, 10));
        break;
    case 1:
        Pyramid(p, QColor(30, 170, 40));
        break;
    case 2:
        Pyramid(p, QColor(210, 30, 30));
        break;
    case 3:
        Pyramid(p, QColor(40, 40, 40));
        break;
    case 4: {
        p.setPen(QPen(QColor(20, 120, 30), 1));
        p.setBrush(QColor(60, 190, 70));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setBrush(Qt::white);
        // x takes 3, 6, 9 and 12, giving four holes in each row; the last ends at 13.5, inside the
        // frame's right edge at 14.5.
        for (int x = 3; x < 14; x += 3) {
            p.drawRect(QRectF(x, 4.5, 1.5, 1.5));
            p.drawRect(QRectF(x, 10, 1.5, 1.5));
        }
        break;
    }
    case 5: {
        // The centre lies up and left of the sphere's own centre at (8, 8), which puts the
        // highlight there; beyond 8 units the end colour continues.
        QRadialGradient g(QPointF(6, 6), 8);
        g.setColorAt(0, QColor(150, 190, 255));
        g.setColorAt(1, QColor(20, 60, 200));
        p.setPen(QPen(QColor(10, 30, 120), 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    }
    case 6:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        p.drawRect(QRectF(2, 6, 12, 4));
        break;
    case 7:
        Line(p);
        Box(p, QRectF(5.5, 4.5, 9, 8));
        break;
    case 8:
        Line(p);
        p.setPen(QPen(QColor(20, 110, 25), 1));
        p.setBrush(QColor(40, 190, 50));
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(15, 8), QPointF(6, 13)}));
        break;
    case 9:
        Line(p);
        p.setPen(QPen(QColor(120, 10, 10), 1));
        p.setBrush(QColor(215, 30, 30));
        p.drawRect(QRectF(5.5, 5.5, 9, 5));
        break;
    case 10:
        Line(p);
        p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5.5, 4.5, 9, 8));
        break;
    case 11:
        PaintManagerPicture(p);
        break;
    default:
        break;
    }
    return pm;
}

QPixmap DrawTool(int index) {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (index) {
    case 0: // Connect: two plugs meeting
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(QPointF(1, 8), QPointF(5, 8));
        p.drawLine(QPointF(11, 8), QPointF(15, 8));
        p.setBrush(QColor(70, 120, 200));
        p.drawRect(QRectF(5, 5, 3, 6));
        p.drawRect(QRectF(9, 5, 2, 6));
        break;
    case 1: // Activate/Deactivate: play and pause
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 50));
        p.drawPolygon(QPolygonF({QPointF(1.5, 3), QPointF(8, 8), QPointF(1.5, 13)}));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(10, 3, 2, 10));
        p.drawRect(QRectF(13, 3, 2, 10));
        break;
    case 2: // Delete: a red cross
        p.setPen(QPen(QColor(200, 20, 20), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 3: // Properties: a sheet with lines
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        // y takes 4, 7 and 10, so three lines are drawn, at 4.5, 7.5 and 10.5.
        for (int y = 4; y < 13; y += 3) {
            p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
        }
        break;
    case 4: { // Refresh: a circular arrow
        p.setPen(QPen(QColor(30, 110, 30), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
        // starts at the top and runs 270 degrees, leaving the upper right quarter open for the
        // arrow head.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(12, 3), QPointF(8, 5.5)}));
        break;
    }
    default:
        break;
    }
    return pm;
}

} // namespace

// Works in a 16-unit square; the caller sets scale and antialiasing, and finds pen and brush
// changed afterwards.
void PaintManagerPicture(QPainter& p) {
    // a cylinder: the manager's store
    p.setPen(QPen(QColor(130, 100, 0), 1));
    p.setBrush(QColor(240, 200, 40));
    p.drawRect(QRectF(3, 4, 10, 8.5));
    p.drawEllipse(QRectF(3, 10, 10, 4));
    p.setPen(Qt::NoPen);
    // Painted without a pen over the body, this hides the back rim of the lower ellipse; the top
    // ellipse and the two sides must therefore come after it.
    p.drawRect(QRectF(3.5, 4, 9, 8.5));
    p.setPen(QPen(QColor(130, 100, 0), 1));
    p.setBrush(QColor(255, 230, 110));
    p.drawEllipse(QRectF(3, 2, 10, 4));
    p.drawLine(QPointF(3, 4), QPointF(3, 12));
    p.drawLine(QPointF(13, 4), QPointF(13, 12));
}

QImage ApplicationIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The floating-point divisor keeps sizes such as 24 exact at 1.5, where whole numbers would
    // give 1. Pen widths scale too, so at 48 an outline is 3 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    PaintManagerPicture(p);
    return image;
}

// Call it on the GUI thread, as QPixmap requires; the cache has no lock. An index outside the
// table gives a null pixmap and never reaches the array.
QPixmap TreeImage(int index) {
    static std::array<QPixmap, kTreeImageCount> images;
    if (index < 0 || index >= kTreeImageCount) {
        return QPixmap();
    }
    if (images[static_cast<size_t>(index)].isNull()) {
        images[static_cast<size_t>(index)] = Draw(index);
    }
    return images[static_cast<size_t>(index)];
}

// An unknown index gives an icon of a fully transparent picture, not a null icon.
QIcon ToolBarImage(int index) {
    return QIcon(DrawTool(index));
}

QPixmap ForbiddenImage() {
    QPixmap pm(kForbiddenImageSize, kForbiddenImageSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(215, 20, 20));
    p.drawEllipse(QRectF(0.5, 0.5, 19, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 8, 12, 4));
    return pm;
}

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addPixmap(TreeImage(11));
    for (int size : kApplicationIconSizes) {
        // Size 16 is already in the icon from the tree image above, so it is skipped here.
        if (size > 16) {
            icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
        }
    }
    return icon;
}
