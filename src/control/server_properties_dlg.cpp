#include "server_properties_dlg.h"

#include "control/apply_properties_dlg.h"
#include "net/manager_session.h"
#include "net/queue_model.h"
#include "platform/dialog_units.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <vector>

namespace {

enum class Kind { Group, Button, DefaultButton, EdgedButton, EtchedFrame, Text, Picture, Radio };

// One control of the template. Texts, pictures and radio buttons without a size take their
// own; a hidden control is also disabled.
struct Control {
    int id; // -1 for the statics nobody addresses
    Kind kind;
    const char* text;
    int x, y, w, h; // dialog units
    bool hidden = false;
    int bitmap = 0;
};

constexpr int kMoonBitmap = 139;
constexpr int kSunBitmap = 138;

constexpr int kDialogWidth = 343; // dialog units
constexpr int kDialogHeight = 208;

std::vector<Control> Template() {
    std::vector<Control> t;
    t.push_back({-1, Kind::Group, " Active Hours ", 7, 7, 330, 194});
    t.push_back({CServerPropertiesDlg::kCornerButtonId, Kind::Button, "", 25, 45, 48, 15});
    for (int h = 0; h < kHoursPerDay; ++h) {
        t.push_back({CServerPropertiesDlg::kFirstHourButtonId + h, Kind::Button, "", 73 + 10 * h,
                     45, 10, 15});
    }
    static const char* const kDays[kDaysPerWeek] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < kDaysPerWeek; ++d) {
        t.push_back({CServerPropertiesDlg::kFirstDayButtonId + d, Kind::EdgedButton, kDays[d], 25,
                     61 + 15 * d, 48, 14});
    }
    t.push_back({CServerPropertiesDlg::kGridFrameId, Kind::EtchedFrame, "", 71, 61, 242, 104});
    t.push_back({-1, Kind::Text, "Midnight", 59, 29, 0, 0});
    t.push_back({-1, Kind::Text, "6AM", 125, 29, 0, 0});
    t.push_back({-1, Kind::Text, "Noon", 183, 29, 0, 0});
    t.push_back({-1, Kind::Text, "6PM", 245, 29, 0, 0});
    t.push_back({-1, Kind::Text, "Midnight", 299, 29, 0, 0});
    t.push_back({-1, Kind::Picture, "", 67, 18, 11, 10, false, kMoonBitmap});
    t.push_back({-1, Kind::Picture, "", 187, 19, 11, 10, false, kSunBitmap});
    t.push_back({-1, Kind::Picture, "", 307, 18, 11, 10, false, kMoonBitmap});
    t.push_back({CServerPropertiesDlg::kAllowId, Kind::Button, "&Allow", 13, 177, 55, 15});
    t.push_back({CServerPropertiesDlg::kDisallowId, Kind::Button, "&Disallow", 79, 177, 55, 15});
    t.push_back({CServerPropertiesDlg::kApplyToId, Kind::Button, "Apply &To...", 145, 177, 55, 15});
    t.push_back({1, Kind::DefaultButton, "&OK", 211, 177, 55, 15});
    t.push_back({2, Kind::Button, "&Cancel", 277, 177, 55, 15});
    // The priorities stay out of the operator's reach; what was received goes back.
    t.push_back({-1, Kind::Group, " Rendering Priority ", 121, 83, 138, 52, true});
    t.push_back({-1, Kind::Text, "Unattended", 139, 94, 0, 0, true});
    t.push_back({-1, Kind::Text, "Attended", 191, 94, 0, 0, true});
    static const char* const kLevels[3] = {"High", "Low", "Stop"};
    static constexpr int kLevelY[3] = {104, 113, 123};
    for (int i = 0; i < 3; ++i) {
        t.push_back({kUnattendedHighId + i, Kind::Radio, kLevels[i], 153, kLevelY[i], 0, 0, true});
    }
    for (int i = 0; i < 3; ++i) {
        t.push_back({kAttendedHighId + i, Kind::Radio, kLevels[i], 203, kLevelY[i], 0, 0, true});
    }
    return t;
}

// 16 x 16: a blue crescent on grey over each midnight, a yellow disc on white over noon.
QPixmap Bitmap(int bitmap) {
    QPixmap pm(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (bitmap == kMoonBitmap) {
        const QColor grey(192, 192, 192);
        pm.fill(grey);
        p.setBrush(QColor(0, 0, 255));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.setBrush(grey);
        p.drawEllipse(QRectF(6, 0.5, 11, 11));
    } else {
        pm.fill(Qt::white);
        p.setPen(QPen(QColor(160, 140, 0), 1));
        p.setBrush(QColor(255, 255, 0));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    }
    return pm;
}

// Frame 1031: an etched frame that the grid is drawn inside. The mouse passes through it to
// the dialog, which hit-tests in its own coordinates.
class GridFrame : public QFrame {
  public:
    GridFrame(const ScheduleGrid& grid, QWidget* parent) : QFrame(parent), grid_(grid) {
        setFrameStyle(QFrame::Box | QFrame::Sunken);
        setLineWidth(1);
        setMidLineWidth(0);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter p(this);
        const GridGeometry& g = grid_.Geometry();
        // a stroke leaves out its end point, so each line stops one pixel short of it
        p.setPen(QColor(180, 180, 180));
        for (int x : grid_.HourSeparators()) {
            p.drawLine(x, g.top, x, g.top + g.height - 1);
        }
        p.setPen(QColor(64, 64, 64));
        for (int y : grid_.DaySeparators()) {
            p.drawLine(g.left, y, g.left + g.width - 1, y);
        }
        for (int d = 0; d < kDaysPerWeek; ++d) {
            for (int h = 0; h < kHoursPerDay; ++h) {
                const GridRect r = grid_.CellBar(d, h);
                const GridRgb c = grid_.CellColour(d, h);
                p.fillRect(QRect(r.x, r.y, r.width, r.height), QColor(c.red, c.green, c.blue));
            }
        }
    }

  private:
    const ScheduleGrid& grid_;
};

} // namespace

void CServerPropertiesDlg::Edit(ManagerSession& session, const QueueModel& model,
                                std::optional<uint32_t> server, const WaitCursor& waitCursor,
                                QWidget* parent) {
    if (session.ReadOnly() != 0) {
        return;
    }
    CServerPropertiesDlg dialog(session, model, server, waitCursor, parent);
    dialog.exec();
}

CServerPropertiesDlg::CServerPropertiesDlg(ManagerSession& session, const QueueModel& model,
                                           std::optional<uint32_t> server, WaitCursor waitCursor,
                                           QWidget* parent)
    : QDialog(parent), session_(session), model_(model), server_(server.value_or(0)),
      waitCursor_(std::move(waitCursor)) {
    setWindowTitle("Server Properties");
    BuildControls();

    WeekSchedule schedule{};
    haveServer_ = server && model_.FindServerById(*server) >= 0;
    if (haveServer_) {
        // a failed query leaves the schedule all zero, which is what the operator then sees
        Wait(true);
        session_.GetWeekSchedule(server_, schedule);
        Wait(false);
    }
    grid_.SetGeometry(frame_->width(), frame_->height(), frame_->x(), frame_->y());
    grid_.Load(schedule);
    allow_->setEnabled(false);
    disallow_->setEnabled(false);
    for (int choice : {grid_.AttendedChoice(), grid_.UnattendedChoice()}) {
        if (auto* radio = findChild<QRadioButton*>(QString("control%1").arg(choice))) {
            radio->setChecked(true);
        }
    }
    findChild<QPushButton*>(QString("control%1").arg(kApplyToId))->setEnabled(haveServer_);
    setMouseTracking(true);

    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void CServerPropertiesDlg::BuildControls() {
    const QFont f = font();
    auto pixels = [&](const Control& c) { return DialogUnitsToPixels(f, c.x, c.y, c.w, c.h); };
    setFixedSize(DialogUnitsToPixels(f, 0, 0, kDialogWidth, kDialogHeight).size());
    auto* unattended = new QButtonGroup(this);
    auto* attended = new QButtonGroup(this);

    for (const Control& c : Template()) {
        const QRect r = pixels(c);
        QWidget* w = nullptr;
        switch (c.kind) {
        case Kind::Group:
            w = new QGroupBox(c.text, this);
            w->setGeometry(r);
            break;
        case Kind::Button:
        case Kind::DefaultButton: {
            auto* b = new QPushButton(c.text, this);
            b->setGeometry(r);
            b->setDefault(c.kind == Kind::DefaultButton);
            w = b;
            break;
        }
        case Kind::EdgedButton: {
            // the static edge: a one-pixel sunken border round the button
            auto* edge = new QFrame(this);
            edge->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            edge->setLineWidth(1);
            edge->setGeometry(r);
            auto* b = new QPushButton(c.text, edge);
            b->setGeometry(1, 1, r.width() - 2, r.height() - 2);
            w = b;
            break;
        }
        case Kind::EtchedFrame:
            frame_ = new GridFrame(grid_, this);
            frame_->setGeometry(r);
            w = frame_;
            break;
        case Kind::Text:
            w = new QLabel(c.text, this);
            w->move(r.topLeft());
            w->adjustSize();
            break;
        case Kind::Picture: {
            auto* picture = new QLabel(this);
            picture->setPixmap(Bitmap(c.bitmap));
            picture->setGeometry(QRect(r.topLeft(), QSize(16, 16)));
            w = picture;
            break;
        }
        case Kind::Radio: {
            auto* radio = new QRadioButton(c.text, this);
            radio->move(r.topLeft());
            radio->adjustSize();
            (c.id < kAttendedHighId ? unattended : attended)->addButton(radio, c.id);
            connect(radio, &QRadioButton::toggled, this, [this, id = c.id](bool on) {
                if (on) {
                    grid_.Choose(id);
                }
            });
            w = radio;
            break;
        }
        }
        if (c.id != -1) {
            w->setObjectName(QString("control%1").arg(c.id));
        }
        if (c.hidden) {
            w->hide();
            w->setEnabled(false);
        }
    }

    auto button = [this](int id) { return findChild<QPushButton*>(QString("control%1").arg(id)); };
    for (int d = 0; d < kDaysPerWeek; ++d) {
        connect(button(kFirstDayButtonId + d), &QPushButton::clicked, this, [this, d] {
            grid_.SelectDay(d);
            CellsChanged();
        });
    }
    for (int h = 0; h < kHoursPerDay; ++h) {
        hourButtons_[h] = button(kFirstHourButtonId + h);
        connect(hourButtons_[h], &QPushButton::clicked, this, [this, h] {
            grid_.SelectHour(h);
            CellsChanged();
        });
    }
    connect(button(kCornerButtonId), &QPushButton::clicked, this, [this] {
        grid_.SelectAll();
        CellsChanged();
    });
    allow_ = button(kAllowId);
    disallow_ = button(kDisallowId);
    connect(allow_, &QPushButton::clicked, this, [this] {
        grid_.Mark(kHourAllowed);
        CellsChanged();
    });
    connect(disallow_, &QPushButton::clicked, this, [this] {
        grid_.Mark(kHourDisallowed);
        CellsChanged();
    });
    connect(button(kApplyToId), &QPushButton::clicked, this, &CServerPropertiesDlg::OnApplyTo);
    connect(button(1), &QPushButton::clicked, this, &CServerPropertiesDlg::OnOK);
    connect(button(2), &QPushButton::clicked, this, &QDialog::reject);
}

void CServerPropertiesDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Ticks above the hour buttons, up into the labels: long at midnight, 6AM, noon, 6PM and
    // the last hour's far edge, half as long every other hour between.
    QPainter p(this);
    p.setPen(Qt::black);
    for (int h = 0; h < kHoursPerDay; ++h) {
        const QRect b = hourButtons_[h]->geometry();
        int x = b.x() - 1;
        int length = 0;
        if (h % 6 == 0) {
            length = b.height();
        } else if (h == kHoursPerDay - 1) {
            x = b.x() + b.width() - 1;
            length = b.height();
        } else if (h % 2 == 0) {
            length = b.height() / 2;
        }
        if (length > 0) {
            p.drawLine(x, b.y(), x, b.y() - length + 1);
        }
    }
}

void CServerPropertiesDlg::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // Accepting the press makes the dialog the grabber of the mouse until the button comes
    // up, wherever the pointer goes: moves outside and the release still arrive here.
    if (grid_.Press(at.x(), at.y())) {
        event->accept();
        CellsChanged();
    }
}

void CServerPropertiesDlg::mouseMoveEvent(QMouseEvent* event) {
    QDialog::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    if (grid_.Move(at.x(), at.y())) {
        CellsChanged();
    }
}

void CServerPropertiesDlg::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    grid_.Release();
}

void CServerPropertiesDlg::CellsChanged() {
    frame_->update();
    allow_->setEnabled(grid_.MarksEnabled());
    disallow_->setEnabled(grid_.MarksEnabled());
}

bool CServerPropertiesDlg::CanSend() const {
    // the session may have gone with the failed GWKS; nothing can be sent then
    return haveServer_ && session_.SessionExists() && session_.ReadOnly() == 0;
}

void CServerPropertiesDlg::Wait(bool wait) const {
    if (waitCursor_) {
        waitCursor_(wait);
    }
}

void CServerPropertiesDlg::OnOK() {
    if (CanSend()) {
        const WeekSchedule schedule = grid_.Result();
        Wait(true);
        session_.SetWeekSchedule(server_, schedule);
        Wait(false);
    }
    accept();
}

void CServerPropertiesDlg::OnApplyTo() {
    if (!haveServer_) {
        return;
    }
    CApplyPropertiesDlg apply(session_, model_, waitCursor_, this);
    apply.SetSchedule(grid_.Result());
    if (apply.exec() == QDialog::Accepted) {
        // the list sent the schedule to whichever servers were chosen, this one or not
        accept();
    }
}
