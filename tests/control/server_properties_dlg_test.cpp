// The schedule editor against a scripted manager and against the simulator: what goes on the
// wire, what the mouse and the buttons do to it, and the cases with nothing to edit.

#include "schedule_dialog_fixture.h"
#include "support/operator_client.h"
#include "support/sim_process.h"

#include <QGuiApplication>
#include <QImage>
#include <QRadioButton>
#include <QScreen>

#include <cstdlib>

namespace {

int SelectedCount(const CServerPropertiesDlg& dialog) {
    int n = 0;
    for (int d = 0; d < kDaysPerWeek; ++d) {
        for (int h = 0; h < kHoursPerDay; ++h) {
            n += dialog.Grid().Selected(d, h) ? 1 : 0;
        }
    }
    return n;
}

TEST_F(ScheduleDialogs, OkRightAfterOpeningSendsBackWhatCame) {
    WeekSchedule received{};
    for (int d = 0; d < kDaysPerWeek; ++d) {
        for (int h = 0; h < kHoursPerDay; ++h) {
            received.hours[d][h] = static_cast<uint8_t>((d + h) % 3);
        }
    }
    received.hours[3][4] = 7; // not a value the editor knows: drawn as 0, sent back as 7
    received.attendedPriority = 7;
    received.unattendedPriority = 1;
    WeekSchedule sent = received;
    sent.attendedPriority = kPriorityStop;

    // OK, or Enter wherever the focus is
    for (const bool enter : {false, true}) {
        ScriptPeer peer;
        Farm(peer);
        // the second of the case twins: found by its id, not by its name
        peer.Expect(GwksBytes(kRender01Twin)).Reply(AsBytes(received));
        peer.Expect(SwksBytes(kRender01Twin, sent)).ReplyInt32(1);
        Open(peer);

        CServerPropertiesDlg dialog(session, model, kRender01Twin, Cursor());
        EXPECT_EQ(Cursors(), (std::vector<std::string>{"wait", "arrow"}));
        Show(dialog);
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        // centred to within the window frame's margins, which are not known before it is shown
        const QPoint off = dialog.frameGeometry().center() - middle;
        EXPECT_LE(std::abs(off.x()) + std::abs(off.y()), 4);
        EXPECT_EQ(dialog.Grid().CellColour(3, 4), (GridRgb{0, 0, 255}));
        EXPECT_FALSE(ControlOf(dialog, CServerPropertiesDlg::kAllowId)->isEnabled());
        EXPECT_FALSE(ControlOf(dialog, CServerPropertiesDlg::kDisallowId)->isEnabled());
        for (int id : {kAttendedStopId, kUnattendedLowId}) {
            auto* radio = ControlOf<QRadioButton>(dialog, id);
            EXPECT_TRUE(radio->isChecked()) << id;
            EXPECT_FALSE(radio->isVisible()) << id;
            EXPECT_FALSE(radio->isEnabled()) << id;
        }
        if (enter) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : &dialog, Qt::Key_Return);
        } else {
            Click(dialog, 1);
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Cursors(), (std::vector<std::string>{"wait", "arrow", "wait", "arrow"}));
        Done(peer);
    }
}

TEST_F(ScheduleDialogs, MouseAndButtonsMakeTheScheduleThatIsSent) {
    WeekSchedule expected{};
    for (int d = 1; d <= 2; ++d) {
        for (int h = 3; h <= 5; ++h) {
            expected.hours[d][h] = kHourDisallowed; // the first drag
        }
    }
    for (int d = 4; d <= 5; ++d) {
        for (int h = 10; h <= 12; ++h) {
            expected.hours[d][h] = kHourAllowed; // the drag released outside the dialog
        }
    }
    for (int h = 0; h < kHoursPerDay; ++h) {
        expected.hours[6][h] = kHourAllowed; // Saturday, which replaced the third drag
    }
    for (int d = 0; d < kDaysPerWeek; ++d) {
        expected.hours[d][7] = kHourDisallowed; // the hour button of 7:00
    }

    ScriptPeer peer;
    Farm(peer);
    peer.Expect(GwksBytes(kOther)).Reply(AsBytes(WeekSchedule{}));
    peer.Expect(SwksBytes(kOther, expected)).ReplyInt32(1);
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kOther, Cursor());
    Show(dialog);
    auto* allow = ControlOf(dialog, CServerPropertiesDlg::kAllowId);

    QTest::mousePress(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 1, 3));
    EXPECT_TRUE(allow->isEnabled());
    QTest::mouseMove(&dialog, CellPoint(dialog, 2, 5));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 2, 5));
    EXPECT_EQ(SelectedCount(dialog), 6);
    Click(dialog, CServerPropertiesDlg::kDisallowId);
    EXPECT_FALSE(allow->isEnabled());

    // Out of the dialog and released there: the drag ends with the last rectangle, and a move
    // back in without the button changes nothing.
    const QPoint outside(-40, dialog.height() + 40);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 4, 10));
    QTest::mouseMove(&dialog, CellPoint(dialog, 5, 12));
    QTest::mouseMove(&dialog, outside);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(dialog.Grid().Dragging());
    QTest::mouseMove(&dialog, CellPoint(dialog, 0, 0));
    EXPECT_EQ(SelectedCount(dialog), 6);
    Click(dialog, CServerPropertiesDlg::kAllowId);

    // Out and back in with the button held: the rectangle grows from the same anchor.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 0, 20));
    QTest::mouseMove(&dialog, CellPoint(dialog, 0, 23));
    QTest::mouseMove(&dialog, outside);
    QTest::mouseMove(&dialog, CellPoint(dialog, 1, 21));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 1, 21));
    EXPECT_TRUE(dialog.Grid().Selected(0, 20) && dialog.Grid().Selected(1, 21));
    EXPECT_EQ(SelectedCount(dialog), 4);
    Click(dialog, CServerPropertiesDlg::kFirstDayButtonId + 6);
    Click(dialog, CServerPropertiesDlg::kAllowId);
    Click(dialog, CServerPropertiesDlg::kFirstHourButtonId + 7);
    Click(dialog, CServerPropertiesDlg::kDisallowId);
    Click(dialog, 1);
    Done(peer);
}

TEST_F(ScheduleDialogs, CancelSendsNothingEvenAfterACancelledApplyTo) {
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(GwksBytes(kRender01)).Reply(AsBytes(WeekSchedule{}));
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kRender01, Cursor());
    Show(dialog);
    Click(dialog, CServerPropertiesDlg::kCornerButtonId);
    EXPECT_EQ(SelectedCount(dialog), 168);
    Click(dialog, CServerPropertiesDlg::kAllowId);

    bool listed = false;
    WhenModal<CApplyPropertiesDlg>([&](CApplyPropertiesDlg& apply) {
        listed = true;
        EXPECT_EQ(apply.Schedule().hours[6][23], kHourAllowed);
        Click(apply, CApplyPropertiesDlg::kSelectAllId);
        Click(apply, 2);
    });
    Click(dialog, CServerPropertiesDlg::kApplyToId);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Grid().Value(3, 3), kHourAllowed); // the edits are still there
    Click(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"wait", "arrow"}));
    Done(peer);
}

TEST_F(ScheduleDialogs, AServerOutsideTheTableGetsAGridButNothingIsSent) {
    ScriptPeer peer;
    Farm(peer); // and no GWKS: any request would be bytes after the script
    Open(peer);
    CServerPropertiesDlg dialog(session, model, 0x0A0000FFu, Cursor());
    Show(dialog);
    const auto* frame = ControlOf<QWidget>(dialog, CServerPropertiesDlg::kGridFrameId);
    EXPECT_EQ(dialog.Grid().Geometry().width, frame->width() - 4);
    EXPECT_EQ(dialog.Grid().Geometry().originY, frame->y());
    EXPECT_EQ(dialog.Grid().Value(0, 0), 0);
    EXPECT_FALSE(ControlOf(dialog, CServerPropertiesDlg::kApplyToId)->isEnabled());
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 2, 2));
    Click(dialog, CServerPropertiesDlg::kAllowId);
    EXPECT_EQ(dialog.Grid().Value(2, 2), kHourAllowed);
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Cursors().empty());
    Done(peer);
}

TEST_F(ScheduleDialogs, ALostGwksLeavesNothingToSendTo) {
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(GwksBytes(kOther)).Reply(Bytes(40, 1)).Close(); // cut short
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kOther, Cursor());
    ASSERT_FALSE(session.SessionExists());
    EXPECT_EQ(model.ServerCount(), 0);
    Show(dialog);
    EXPECT_EQ(dialog.Grid().Value(0, 0), 0); // what arrived before the cut is not shown
    EXPECT_EQ(dialog.Grid().AttendedChoice(), kAttendedHighId);
    Click(dialog, CServerPropertiesDlg::kFirstDayButtonId);
    Click(dialog, CServerPropertiesDlg::kAllowId);

    int listed = -1;
    WhenModal<CApplyPropertiesDlg>([&](CApplyPropertiesDlg& apply) {
        listed = ControlOf<QListWidget>(apply, CApplyPropertiesDlg::kListId)->count();
        Click(apply, 2);
    });
    Click(dialog, CServerPropertiesDlg::kApplyToId);
    EXPECT_EQ(listed, 0); // the failed exchange emptied the table
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // no SWKS was even tried: the only wait cursor is the one of GWKS
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"wait", "arrow"}));
    Done(peer);
}

TEST_F(ScheduleDialogs, TheEntryPointEditsAndSendsUnlessTheSessionIsReadOnly) {
    for (int32_t readOnly : {0, 1}) {
        ScriptPeer peer;
        Farm(peer, readOnly);
        WeekSchedule sent{};
        sent.hours[2][9] = kHourDisallowed;
        if (readOnly == 0) {
            peer.Expect(GwksBytes(kRender01)).Reply(AsBytes(WeekSchedule{}));
            peer.Expect(SwksBytes(kRender01, sent)).ReplyInt32(1);
        }
        Open(peer);
        // Fires only once a dialog runs its loop; a refusal returns before any timer can.
        bool shown = false;
        QTimer operate;
        operate.setSingleShot(true);
        QObject::connect(&operate, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            shown = modal != nullptr;
            auto* dialog = dynamic_cast<CServerPropertiesDlg*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog)) {
                if (auto* other = dynamic_cast<QDialog*>(modal)) {
                    other->reject();
                }
                return;
            }
            QTest::mouseClick(dialog, Qt::LeftButton, {}, CellPoint(*dialog, 2, 9));
            Click(*dialog, CServerPropertiesDlg::kDisallowId);
            Click(*dialog, 1);
        });
        operate.start(0);
        CServerPropertiesDlg::Edit(session, model, kRender01, Cursor());
        operate.stop();
        EXPECT_EQ(shown, readOnly == 0) << readOnly;
        EXPECT_EQ(Cursors().size(), readOnly == 0 ? 4u : 0u) << readOnly;
        Done(peer);
    }
}

TEST_F(ScheduleDialogs, TheDemoFarmsSchedulesAreDrawnAndEditedOnTheSimulator) {
    SimProcess sim({"--scenario", "demo", "--speed", "0"});
    ASSERT_TRUE(sim.Running()) << sim.Errors();
    OperatorClient client(sim.Port());
    ASSERT_EQ(client.loadResult, 1);
    const int hotel = client.model.FindServerByName("hotel");
    ASSERT_GE(hotel, 0);
    const uint32_t id = client.model.Servers()[static_cast<size_t>(hotel)].id;
    auto cursor = [&client](bool wait) { client.window.SetWaitCursor(wait); };

    {
        CServerPropertiesDlg dialog(client.session, client.model, id, cursor);
        Show(dialog);
        // hotel has office hours off: Monday to Friday, 9:00 to 16:00
        const QImage shot = dialog.grab().toImage();
        const auto* frame = ControlOf<QWidget>(dialog, CServerPropertiesDlg::kGridFrameId);
        auto colour = [&](int day, int hour) {
            const GridRect r = dialog.Grid().CellBar(day, hour);
            const QPoint at = frame->mapTo(&dialog, QPoint(r.x + r.width / 2, r.y + r.height / 2)) *
                              shot.devicePixelRatio();
            return shot.pixelColor(at).rgb() & 0xFFFFFFu;
        };
        EXPECT_EQ(colour(1, 9), 0xFF0000u);
        EXPECT_EQ(colour(5, 16), 0xFF0000u);
        EXPECT_EQ(colour(1, 8), 0x00FF00u);
        EXPECT_EQ(colour(0, 12), 0x00FF00u);
        EXPECT_EQ(colour(6, 23), 0x00FF00u);
        // for looking at beside the template; the build directory is where tests write
        shot.save("server_properties_demo.png");

        QTest::mouseClick(&dialog, Qt::LeftButton, {}, CellPoint(dialog, 1, 9));
        Click(dialog, CServerPropertiesDlg::kAllowId);
        Click(dialog, 1);
    }
    WeekSchedule now{};
    ASSERT_EQ(client.session.GetWeekSchedule(id, now), 1);
    EXPECT_EQ(now.hours[1][9], kHourAllowed);
    EXPECT_EQ(now.hours[1][10], kHourDisallowed);
}

} // namespace
