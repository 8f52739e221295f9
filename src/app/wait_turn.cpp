#include "wait_turn.h"

#include "platform/zedoz/zedoz.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

WaitTurn::WaitTurn(QWidget* window) : QObject(window), window_(window) {}

WaitTurn::~WaitTurn() {
    if (installed_) {
        zedoz::SetWaitHook(nullptr);
    }
}

void WaitTurn::Install() {
    zedoz::SetWaitHook([this] { return Take(); });
    installed_ = true;
}

bool WaitTurn::Take() {
    if (closeRequested_ || inTurn_) {
        return !closeRequested_;
    }
    inTurn_ = true;
    if (beforeTurn_) {
        beforeTurn_();
    }
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeEventFilter(this);
    inTurn_ = false;
    if (closeRequested_) {
        // the window closes once the exchange has unwound, from the main event loop
        QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    }
    return !closeRequested_;
}

bool WaitTurn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Close:
        if (watched == window_) {
            closeRequested_ = true;
            event->ignore();
            return true;
        }
        return false;
    // a timer could start a refresh, input a second request on the session: they wait (a
    // timer fires again; input given now would act on a queue that is being replaced)
    case QEvent::Timer:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
