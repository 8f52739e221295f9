/*
 * Paints one pixmap at the origin of a small owned window sized and masked to it: Begin sets the
 * picture and shows the window, Move shifts it, and End hides it and drops the picture.
 */
#include "drag_picture.h"

#include <QBitmap>
#include <QPainter>

DragPicture::DragPicture(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DragPicture::Begin(Kind kind, const QPixmap& picture, const QPoint& screenPos) {
    picture_ = picture;
    kind_ = kind;
    resize(picture_.size());
    // A shaped window rather than a translucent one: without a compositor the sign's
    // transparent corners would show black.
    if (picture_.hasAlphaChannel()) {
        setMask(picture_.mask());
    } else {
        clearMask();
    }
    move(screenPos);
    show();
    // show() does nothing on a window already visible, so a second Begin with a picture of the
    // same size relies on this to repaint.
    update();
}

void DragPicture::Move(const QPoint& screenPos) {
    move(screenPos);
}

void DragPicture::End() {
    hide();
    picture_ = QPixmap();
    kind_ = Kind::None;
}

void DragPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}
