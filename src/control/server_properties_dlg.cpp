/*
 * Shows one server's weekly hours in a modal dialog and sends the edited week back through the
 * session. The constructor builds the controls, queries the schedule and loads it into a
 * ScheduleGrid, which holds all the editing state. Mouse events and button clicks are passed to
 * that grid, and CellsChanged then repaints the frame and sets the Allow and Disallow buttons from
 * it. Nothing leaves the dialog until OK, which sends to this server, or Apply To, which hands the
 * week to a second dialog.
 */
#include "server_properties_dlg.h"

#include "control/apply_properties_dlg.h"
#include "net/manager_session.h"
#include "net/queue_model.h"
#include "platform/dialog_template.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <vector>

namespace {

using enum ControlKind;

// 16 x 16: a blue crescent on grey over each midnight (bitmap 139).
QPixmap MoonBitmap() {
    QPixmap pm(16, 16);
    const QColor grey(192, 192, 192);
    pm.fill(grey);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.setBrush(grey);
    // Painting a background-coloured disc up and to the right over the blue one leaves the
    // crescent at the lower left.
    p.drawEllipse(QRectF(6, 0.5, 11, 11));
    return pm;
}

// 16 x 16: a yellow disc on white over noon (bitmap 138).
QPixmap SunBitmap() {
    QPixmap pm(16, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(160, 140, 0), 1));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pm;
}

// Laid over the inside of the etched frame 1031, the grid drawn after the frame has drawn
// itself. The mouse passes through it and the frame to the dialog, which hit-tests in its own
// coordinates.
class GridCanvas : public QWidget {
  public:
    GridCanvas(const ScheduleGrid& grid, QWidget* frame) : QWidget(frame), grid_(grid) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The size is taken once, here, so the frame must already have its final size when the
        // canvas is made.
        setGeometry(frame->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Everything is asked of the grid again at each paint; the canvas keeps no copy, so a
        // change in the grid needs only a repaint to show.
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
        // The bars go on after the separators and so cover them wherever the two meet.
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

constexpr int kDialogWidth = 343; // dialog units
constexpr int kDialogHeight = 208;

// Dialog 135. Texts and radio buttons without a size take their own. The priorities stay out of
// the operator's reach; what was received goes back.
std::vector<DialogItem> Items() {
    using Dlg = CServerPropertiesDlg;
    std::vector<DialogItem> t;
    t.push_back({0, GroupBox, " Active Hours ", 7, 7, 330, 194});
    t.push_back({Dlg::kCornerButtonId, Button, "", 25, 45, 48, 15});
    for (int h = 0; h < kHoursPerDay; ++h) {
        // The buttons line up with the grid below: hour 23 starts at 73 + 230 = 303 and ends at
        // 313, the frame's right edge (71 + 242).
        t.push_back({Dlg::kFirstHourButtonId + h, Button, "", 73 + 10 * h, 45, 10, 15});
    }
    static const char* const kDays[kDaysPerWeek] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < kDaysPerWeek; ++d) {
        // Saturday's button starts at 61 + 90 = 151 and ends at 165, the frame's bottom edge (61 +
        // 104). The pitch of 15 leaves one unit between buttons.
        t.push_back(
            {Dlg::kFirstDayButtonId + d, Button, kDays[d], 25, 61 + 15 * d, 48, 14, kStaticEdge});
    }
    t.push_back({Dlg::kGridFrameId, Frame, "", 71, 61, 242, 104});
    t.push_back({0, Text, "Midnight", 59, 29, 0, 0});
    t.push_back({0, Text, "6AM", 125, 29, 0, 0});
    t.push_back({0, Text, "Noon", 183, 29, 0, 0});
    t.push_back({0, Text, "6PM", 245, 29, 0, 0});
    t.push_back({0, Text, "Midnight", 299, 29, 0, 0});
    t.push_back({0, Picture, "", 67, 18, 11, 10, 0, &MoonBitmap});
    t.push_back({0, Picture, "", 187, 19, 11, 10, 0, &SunBitmap});
    t.push_back({0, Picture, "", 307, 18, 11, 10, 0, &MoonBitmap});
    t.push_back({Dlg::kAllowId, Button, "&Allow", 13, 177, 55, 15});
    t.push_back({Dlg::kDisallowId, Button, "&Disallow", 79, 177, 55, 15});
    t.push_back({Dlg::kApplyToId, Button, "Apply &To...", 145, 177, 55, 15});
    // OK and Cancel have the plain ids 1 and 2, by which BuildControls finds them again.
    t.push_back({1, DefaultButton, "&OK", 211, 177, 55, 15});
    t.push_back({2, Button, "&Cancel", 277, 177, 55, 15});
    t.push_back({0, GroupBox, " Rendering Priority ", 121, 83, 138, 52, kHidden});
    t.push_back({0, Text, "Unattended", 139, 94, 0, 0, kHidden});
    t.push_back({0, Text, "Attended", 191, 94, 0, 0, kHidden});
    static const char* const kLevels[3] = {"High", "Low", "Stop"};
    static constexpr int kLevelY[3] = {104, 113, 123};
    for (int i = 0; i < 3; ++i) {
        // The order of kLevels must match the id order High, Low, Stop that ChoiceForPriority and
        // PriorityForChoice count on. The buttons are hidden but still exist, so BuildControls can
        // connect them.
        t.push_back(
            {kUnattendedHighId + i, RadioButton, kLevels[i], 153, kLevelY[i], 0, 0, kHidden});
    }
    for (int i = 0; i < 3; ++i) {
        t.push_back({kAttendedHighId + i, RadioButton, kLevels[i], 203, kLevelY[i], 0, 0, kHidden});
    }
    return t;
}

} // namespace

void CServerPropertiesDlg::Edit(ManagerSession& session, const QueueModel& model,
                                std::optional<uint32_t> server, const WaitCursor& waitCursor,
                                QWidget* parent) {
    // In a read-only session the dialog does not open at all, and the caller is told nothing.
    if (session.ReadOnly() != 0) {
        return;
    }
    CServerPropertiesDlg dialog(session, model, server, waitCursor, parent);
    // Blocks until the dialog is closed. The dialog keeps references to the session and the model,
    // so both must outlive this call.
    dialog.exec();
}

CServerPropertiesDlg::CServerPropertiesDlg(ManagerSession& session, const QueueModel& model,
                                           std::optional<uint32_t> server, WaitCursor waitCursor,
                                           QWidget* parent)
    : QDialog(parent), session_(session), model_(model), server_(server.value_or(0)),
      waitCursor_(std::move(waitCursor)) {
    setWindowTitle("Server Properties");
    // Has to come first: the lines below use frame_, allow_, disallow_ and the radio buttons that
    // it sets up.
    BuildControls();

    WeekSchedule schedule{};
    // An id that the model no longer lists counts as no server: the dialog still opens, with an
    // empty schedule, but OK sends nothing.
    haveServer_ = server && model_.FindServerById(*server) >= 0;
    if (haveServer_) {
        // a failed query leaves the schedule all zero, which is what the operator then sees
        Wait(true);
        session_.GetWeekSchedule(server_, schedule);
        Wait(false);
    }
    // The canvas fills the frame, so the frame's size serves for drawing, while its position in
    // the dialog serves for hit-testing the mouse.
    grid_.SetGeometry(frame_->width(), frame_->height(), frame_->x(), frame_->y());
    grid_.Load(schedule);
    allow_->setEnabled(false);
    disallow_->setEnabled(false);
    // Must follow Load, which sets the choices. Checking a button calls Choose with the id the
    // grid already holds, so this changes nothing in it.
    for (int choice : {grid_.AttendedChoice(), grid_.UnattendedChoice()}) {
        if (auto* radio = FindControl<QRadioButton>(*this, choice)) {
            radio->setChecked(true);
        }
    }
    FindControl<QPushButton>(*this, kApplyToId)->setEnabled(haveServer_);
    // Without tracking, Qt reports moves only while a button is held, and the grid's PointerInside
    // would not follow a free pointer.
    setMouseTracking(true);

    // Uses the parent's screen so that the dialog opens on the same monitor as its owner.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // Half the dialog's size is taken off the centre of the free area: for 1920 by 1040 and a
        // dialog of 600 by 400, (959, 519) - (299, 199) puts the corner at (660, 320).
        move(screen->availableGeometry().center() - rect().center());
    }
}

void CServerPropertiesDlg::BuildControls() {
    const std::vector<DialogItem> items = Items();
    BuildTemplate(*this, {kDialogWidth, kDialogHeight, items});
    frame_ = FindControl(*this, kGridFrameId);
    // The frame is the canvas's parent and deletes it, so the pointer is not kept.
    new GridCanvas(grid_, frame_);
    for (const int high : {kUnattendedHighId, kAttendedHighId}) {
        // One group for each priority, since radio buttons with a common parent would otherwise
        // all exclude one another, and checking an attended level would clear the unattended one.
        auto* group = new QButtonGroup(this);
        for (int id = high; id < high + 3; ++id) {
            auto* radio = FindControl<QRadioButton>(*this, id);
            group->addButton(radio, id);
            connect(radio, &QRadioButton::toggled, this, [this, id](bool on) {
                // A change of level makes two buttons emit toggled, one going off and one going
                // on; only the one going on names the new choice.
                if (on) {
                    grid_.Choose(id);
                }
            });
        }
    }

    auto button = [this](int id) { return FindControl<QPushButton>(*this, id); };
    for (int d = 0; d < kDaysPerWeek; ++d) {
        // The day is captured by value, because the loop variable is gone by the time of the
        // click.
        connect(button(kFirstDayButtonId + d), &QPushButton::clicked, this, [this, d] {
            grid_.SelectDay(d);
            CellsChanged();
        });
    }
    for (int h = 0; h < kHoursPerDay; ++h) {
        // Kept because paintEvent places its ticks by these buttons' positions.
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
        // Marking also drops the selection, so the CellsChanged that follows greys out Allow and
        // Disallow until cells are selected again.
        grid_.Mark(kHourAllowed);
        CellsChanged();
    });
    connect(disallow_, &QPushButton::clicked, this, [this] {
        grid_.Mark(kHourDisallowed);
        CellsChanged();
    });
    connect(button(kApplyToId), &QPushButton::clicked, this, &CServerPropertiesDlg::OnApplyTo);
    connect(button(1), &QPushButton::clicked, this, &CServerPropertiesDlg::OnOK);
    // Cancel needs no undo: the edits live only in grid_ and go away with the dialog.
    connect(button(2), &QPushButton::clicked, this, &QDialog::reject);
}

void CServerPropertiesDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Ticks above the hour buttons, up into the labels: long at midnight, 6AM, noon, 6PM and
    // the last hour's far edge, half as long every other hour between.
    QPainter p(this);
    p.setPen(Qt::black);
    for (int h = 0; h < kHoursPerDay; ++h) {
        // Taken from the real buttons at each paint, so the ticks stay in line with them whatever
        // the dialog units come to in pixels.
        const QRect b = hourButtons_[h]->geometry();
        int x = b.x() - 1;
        int length = 0;
        // Hours 0, 6, 12 and 18 get the long tick; 2, 4, 8, 10, 14, 16, 20 and 22 the half one;
        // odd hours other than 23 keep length 0 and get none.
        if (h % 6 == 0) {
            length = b.height();
        } else if (h == kHoursPerDay - 1) {
            // The last hour's tick stands on its button's right edge to mark the end of the day,
            // so hour 23 has none on its left.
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
    // The base handler runs first because QWidget's version ignores the event; called after
    // accept() it would undo it.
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
    // False while no drag is on or the pointer stays in the same cell, which saves a repaint for
    // every pixel moved.
    if (grid_.Move(at.x(), at.y())) {
        CellsChanged();
    }
}

void CServerPropertiesDlg::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    // Letting go of another button during a drag must not end it.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Only the drag ends; the selection stays, ready for Allow or Disallow.
    grid_.Release();
}

void CServerPropertiesDlg::CellsChanged() {
    // Updating the frame also repaints the canvas, its child, which lies over it.
    frame_->update();
    // Both buttons follow the same flag, so this must run after each grid call that may change the
    // selection.
    allow_->setEnabled(grid_.MarksEnabled());
    disallow_->setEnabled(grid_.MarksEnabled());
}

bool CServerPropertiesDlg::CanSend() const {
    // the session may have gone with the failed GWKS; nothing can be sent then
    return haveServer_ && session_.SessionExists() && session_.ReadOnly() == 0;
}

void CServerPropertiesDlg::Wait(bool wait) const {
    // The callback may be empty, in which case no wait cursor is shown. Calls come in pairs, true
    // before a session call and false after it.
    if (waitCursor_) {
        waitCursor_(wait);
    }
}

void CServerPropertiesDlg::OnOK() {
    if (CanSend()) {
        // Holds the whole week and both priorities, not just the cells that were changed.
        const WeekSchedule schedule = grid_.Result();
        Wait(true);
        session_.SetWeekSchedule(server_, schedule);
        Wait(false);
    }
    // The dialog closes whether or not there was anything it could send.
    accept();
}

void CServerPropertiesDlg::OnApplyTo() {
    if (!haveServer_) {
        return;
    }
    CApplyPropertiesDlg apply(session_, model_, waitCursor_, this);
    // Hands over the grid as it stands now, including edits that have not been sent to this
    // server.
    apply.SetSchedule(grid_.Result());
    if (apply.exec() == QDialog::Accepted) {
        // the list sent the schedule to whichever servers were chosen, this one or not
        accept();
    }
}
