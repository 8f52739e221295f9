#include "activity_monitor_dlg.h"

#include "monitor/status_file.h"
#include "platform/dialog_template.h"
#include "platform/display_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace {

using enum ControlKind;

// dialog 147. The texts of 1077, 1078, 1079 and 1084 are placeholders for the values; a text
// shows as it stands, so the server's message is never taken for markup.
constexpr DialogItem kItems[] = {
    {1079, Text, "100", 4, 6, 13, 8, kRightAligned},
    {0, Text, "% Complete:", 18, 6, 40, 8},
    {1076, ProgressBar, "Progress1", 59, 4, 182, 13},
    {0, Text, "Current Frame:", 7, 21, 47, 8},
    {1077, Text, "888888 of 888888", 59, 21, 59, 8},
    {0, Text, "Last Frame Render Time:", 125, 21, 80, 8, kHidden},
    {1078, Text, "888:88:88", 206, 21, 33, 8, kHidden},
    {0, Text, "Last Message:", 7, 34, 47, 8},
    {1084, Text, "Message", 59, 34, 177, 8},
};
constexpr DialogTemplate kTemplate{245, 49, kItems};

constexpr int kTimerPeriod = 1000;
constexpr int kMonitorTimer = 3;

// What a label takes around its text.
int LabelPadding(const QLabel& label) {
    return label.width() - label.contentsRect().width() + 2 * label.margin();
}

int TextWidth(const QLabel& label, const QString& text) {
    return label.fontMetrics().horizontalAdvance(text) + LabelPadding(label);
}

} // namespace

CActivityMonitorDlg::CActivityMonitorDlg(std::function<void()> onCloseRequest,
                                         std::string statusFolder)
    : QDialog(nullptr), onCloseRequest_(std::move(onCloseRequest)),
      statusFolder_(std::move(statusFolder)), timers_(this, [this](int id) { OnTimer(id); }) {
    setWindowTitle("Local Server Activity Monitor");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    for (QWidget* w : BuildTemplate(*this, kTemplate)) {
        template_.emplace_back(w, w->geometry());
    }
    percentLabel_ = FindControl<QLabel>(*this, 1079);
    frameLabel_ = FindControl<QLabel>(*this, 1077);
    messageLabel_ = FindControl<QLabel>(*this, 1084);
    bar_ = FindControl<QProgressBar>(*this, 1076);
    templateSize_ = size();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().topLeft());
    }
    UpdateData();
    // the first reading comes one second after opening
    timers_.SetTimer(kMonitorTimer, kTimerPeriod);
}

void CActivityMonitorDlg::OnTimer(int id) {
    if (id != kMonitorTimer) {
        return;
    }
    if (!statusFolder_.empty()) {
        if (const std::optional<LocalStatus> status = ReadLocalStatus(statusFolder_)) {
            const int64_t percent = StatusPercentage(status->completed, status->total);
            // a progress bar ignores a value outside its range, so hold it at the ends
            position_ = static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
            frame_ = QString::number(status->frame);
            percent_ = QString::number(percent);
            message_ = NameToDisplay(status->message);
        } else {
            frame_ = "?";
            percent_ = "0";
            message_ = "Vantar Process not found";
            position_ = 0;
        }
    }
    UpdateData();
}

QRect CActivityMonitorDlg::TemplateRect(const QWidget* w) const {
    for (const auto& [widget, rect] : template_) {
        if (widget == w) {
            return rect;
        }
    }
    return {};
}

void CActivityMonitorDlg::UpdateData() {
    bar_->setValue(position_);

    // A wider percentage keeps its right edge beside "% Complete:" and its left at the
    // template's margin: everything else moves right by what it needs.
    percentLabel_->setText(percent_);
    const int shift =
        std::max(0, TextWidth(*percentLabel_, percent_) - TemplateRect(percentLabel_).width());
    for (const auto& [widget, rect] : template_) {
        QRect r = rect.translated(shift, 0);
        if (widget == percentLabel_) {
            r.setLeft(rect.left());
        }
        widget->setGeometry(r);
    }

    // The frame and the message grow rightwards, keeping the template's right margin, as far as
    // the screen allows.
    const QRect messageRect = TemplateRect(messageLabel_);
    const int margin = templateSize_.width() - (messageRect.x() + messageRect.width());
    int width = templateSize_.width() + shift;
    const QScreen* screen = this->screen();
    const int widest = std::max(width, screen ? screen->availableGeometry().width() : width);
    const std::pair<QLabel*, const QString*> growing[] = {{frameLabel_, &frame_},
                                                          {messageLabel_, &message_}};
    for (const auto& [label, text] : growing) {
        QRect r = label->geometry();
        const int wanted = TextWidth(*label, *text);
        r.setWidth(std::max(r.width(), std::min(wanted, widest - margin - r.x())));
        label->setGeometry(r);
        if (wanted <= r.width()) {
            label->setText(*text);
            label->setToolTip({});
        } else {
            label->setText(label->fontMetrics().elidedText(*text, Qt::ElideRight,
                                                           r.width() - LabelPadding(*label)));
            label->setToolTip(*text);
        }
        width = std::max(width, r.x() + r.width() + margin);
    }
    if (width != this->width()) {
        setFixedSize(width, templateSize_.height());
    }
}

QString CActivityMonitorDlg::FrameText() const {
    return frameLabel_->text();
}
QString CActivityMonitorDlg::PercentText() const {
    return percentLabel_->text();
}
QString CActivityMonitorDlg::MessageText() const {
    return messageLabel_->text();
}
int CActivityMonitorDlg::ProgressPosition() const {
    return bar_->value();
}

void CActivityMonitorDlg::closeEvent(QCloseEvent* event) {
    // the owner destroys the window; closing it here would leave the monitor switched on
    event->ignore();
    if (onCloseRequest_) {
        onCloseRequest_();
    }
}

void CActivityMonitorDlg::reject() {
    // Escape would only hide a dialog: make it the same close request as the close box
    if (onCloseRequest_) {
        onCloseRequest_();
    }
}
