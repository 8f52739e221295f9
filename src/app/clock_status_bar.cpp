#include "clock_status_bar.h"

#include "res/resource_ids.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

std::string ClockText(const std::tm& local, bool showTime) {
    char text[64];
    std::strftime(text, sizeof text, showTime ? "%I:%M:%S %p" : "%m/%d/%Y", &local);
    return text;
}

// The clock pane: a sunken frame around a centred text, drawn as a label draws its own. Its
// tick comes every second for as long as the window is open, so a new text costs no more than
// painting it: at once, inside the tick (a label would post the paint for later, waking the
// event loop a second time), and over the pane's own background only (nothing behind it or
// beside it is drawn again). Its size never changes, so the status bar is not laid out again.
class CClockStatusBar::Pane : public QFrame {
  public:
    explicit Pane(QWidget* parent) : QFrame(parent) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setAutoFillBackground(true);
    }
    const QString& Text() const { return text_; }
    void SetText(const QString& text) {
        if (text == text_) {
            return;
        }
        text_ = text;
        setAccessibleName(text);
        repaint();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), Qt::AlignCenter | Qt::TextForceLeftToRight,
                              palette(), isEnabled(), text_, foregroundRole());
    }

  private:
    QString text_;
};

CClockStatusBar::CClockStatusBar(QWidget* parent)
    : QStatusBar(parent), message_(new QLabel(this)), clock_(new Pane(this)),
      timers_(this, [this](int) { UpdateClock(); }) {
    setObjectName("statusBar59393");
    setSizeGripEnabled(true);
    message_->setTextFormat(Qt::PlainText); // texts carry names and paths, never markup
    message_->setText("Ready");
    message_->setMinimumWidth(1);
    addWidget(message_, 1);
    // As wide as the time's widest text and as tall as the bar's row, which its tallest pane,
    // its font or its size grip sets.
    const QFontMetrics metrics(clock_->font());
    int row = std::max(fontMetrics().height(), metrics.height() + 2 * clock_->frameWidth());
    if (const QSizeGrip* grip = findChild<QSizeGrip*>(); grip != nullptr) {
        row = std::max(row, grip->sizeHint().height());
    }
    clock_->setFixedSize(metrics.horizontalAdvance(CommandString(ids::kClockPane)) + 12, row);
    addPermanentWidget(clock_);
    UpdateClock();
}

QWidget* CClockStatusBar::ClockPane() {
    return clock_;
}

QString CClockStatusBar::ClockPaneText() const {
    return clock_->Text();
}

void CClockStatusBar::UpdateClock() {
    const std::time_t now = now_ ? now_() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    clock_->SetText(QString::fromStdString(ClockText(local, clockMode_ != 0)));
    clock_->setEnabled(true);
}

void CClockStatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        clock_->geometry().contains(event->position().toPoint())) {
        clockMode_ = clockMode_ != 0 ? 0 : 1;
        UpdateClock();
    }
    QStatusBar::mousePressEvent(event);
}

void CClockStatusBar::Start(std::string_view text) {
    const QString label = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int width = QFontMetrics(message_->font()).horizontalAdvance(label);
    // one bar for the window's life, shown only while a load runs
    if (bar_ == nullptr) {
        bar_ = new QProgressBar(message_);
        bar_->setObjectName(QString("progress%1").arg(ids::kProgressBar));
        bar_->setTextVisible(false);
        // The default style draws the bar as stripes, line by line, spread over a thread pool:
        // half a millisecond a step, taken from the load it reports on. The plain style fills
        // a few rectangles.
        if (QStyle* plain = QStyleFactory::create("Windows")) {
            plain->setParent(bar_);
            bar_->setStyle(plain);
        }
    }
    loading_ = true;
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setGeometry(width + 10, 0, std::max(1, message_->width() - width - 10),
                      message_->height());
    bar_->show();
    message_->setEnabled(true);
    // Not painted here: the first request follows at once, and the next stage's text is painted
    // while the manager gathers the jobs, out of the load's way; a manager slow to answer the
    // first request gets it painted by the wait. The bar's steps until then are held.
    message_->setText(label);
    sinceRepaint_.restart();
}

void CClockStatusBar::SetText(std::string_view text) {
    message_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    message_->repaint();
}

void CClockStatusBar::SetRange(uint16_t upper) {
    if (loading_) {
        bar_->setRange(0, upper);
    }
}

void CClockStatusBar::SetPosition(int position) {
    if (!loading_ || position == bar_->value()) {
        heldPosition_ = -1;
        return;
    }
    // The last step too: the text that follows it (the next stage, or "Ready") is painted at
    // once. The clock is read every kClockStride steps only: a big load takes thousands of them
    // within the limit, and a clock read costs more than a step.
    if (sinceRepaint_.isValid() &&
        (position % kClockStride != 0 || sinceRepaint_.elapsed() < kRepaintMs)) {
        heldPosition_ = position;
        return;
    }
    heldPosition_ = -1;
    bar_->setValue(position); // QProgressBar repaints at once when the bar moves
    sinceRepaint_.restart();
}

void CClockStatusBar::ShowHeldPosition() {
    if (loading_ && heldPosition_ >= 0) {
        bar_->setValue(heldPosition_);
        heldPosition_ = -1;
        sinceRepaint_.restart();
    }
}

void CClockStatusBar::Done(std::string_view idleText) {
    if (loading_) {
        bar_->hide();
    }
    loading_ = false;
    heldPosition_ = -1;
    SetText(idleText);
}
