// "Apply To...": the list of every server, its selection, and one SWKS per chosen row, sent
// to that row's own server.

#include "schedule_dialog_fixture.h"

namespace {

// Walks the rows from the top, so the result is ascending whatever order the rows were clicked in
// and can be compared with a literal list; empty when nothing is selected.
std::vector<int> SelectedRows(const QListWidget& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected()) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST_F(ScheduleDialogs, CaseTwinsEachGetTheScheduleAndTheEditorClosesWithoutItsOwn) {
    // The editor starts from the blank week in the GWKS reply, so picking day 2 and then Allow has
    // to produce exactly this record, or neither SWKS below matches.
    WeekSchedule edited{};
    for (int h = 0; h < kHoursPerDay; ++h) {
        edited.hours[2][h] = kHourAllowed;
    }
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(GwksBytes(kRender01Twin)).Reply(AsBytes(WeekSchedule{}));
    peer.Expect(SwksBytes(kRender01, edited)).ReplyInt32(1);
    peer.Expect(SwksBytes(kRender01Twin, edited)).ReplyInt32(1);
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kRender01Twin, Cursor());
    Show(dialog);
    Click(dialog, CServerPropertiesDlg::kFirstDayButtonId + 2);
    Click(dialog, CServerPropertiesDlg::kAllowId);

    QStringList names;
    // Set up before the click on Apply To: that click opens the list and comes back once it is
    // closed, so the handler has to be waiting already.
    WhenModal<CApplyPropertiesDlg>([&](CApplyPropertiesDlg& apply) {
        auto& list = *ControlOf<QListWidget>(apply, CApplyPropertiesDlg::kListId);
        for (int row = 0; row < list.count(); ++row) {
            names << list.item(row)->text();
        }
        EXPECT_TRUE(SelectedRows(list).empty());
        // The plain click selects row 0 alone and Ctrl adds row 1; "other" stays unselected, which
        // is why the script has no SWKS for it.
        ClickRow(list, 0);
        ClickRow(list, 1, Qt::ControlModifier);
        Click(apply, 1);
        EXPECT_EQ(apply.result(), QDialog::Accepted);
    });
    Click(dialog, CServerPropertiesDlg::kApplyToId);
    EXPECT_EQ(names, (QStringList{"Render01", "RENDER01", "other"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"wait", "arrow", "wait", "arrow"}));
    Done(peer);
}

TEST_F(ScheduleDialogs, TheListSelectsWithShiftCtrlAndItsButtonsAndARefusalDoesNotStopIt) {
    WeekSchedule edited{};
    edited.attendedPriority = kPriorityLow;
    ScriptPeer peer;
    Farm(peer);
    // The manager already holds the week to be applied, so the editor needs no click before Apply
    // To.
    WeekSchedule received = edited;
    peer.Expect(GwksBytes(kOther)).Reply(AsBytes(received));
    peer.Expect(SwksBytes(kRender01, edited)).ReplyInt32(0); // refused
    peer.Expect(SwksBytes(kOther, edited)).ReplyInt32(1);
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kOther, Cursor());
    Show(dialog);

    std::vector<std::vector<int>> seen;
    WhenModal<CApplyPropertiesDlg>([&](CApplyPropertiesDlg& apply) {
        auto& list = *ControlOf<QListWidget>(apply, CApplyPropertiesDlg::kListId);
        Click(apply, CApplyPropertiesDlg::kSelectAllId);
        seen.push_back(SelectedRows(list));
        Click(apply, CApplyPropertiesDlg::kDeselectAllId);
        seen.push_back(SelectedRows(list));
        // From an empty selection: the click gives {0}, Shift extends it to {0, 1, 2}, Ctrl takes
        // row 1 out again. The final {0, 2} are Render01 and "other", the two servers the script
        // expects a SWKS for.
        ClickRow(list, 0);
        ClickRow(list, 2, Qt::ShiftModifier);
        seen.push_back(SelectedRows(list));
        ClickRow(list, 1, Qt::ControlModifier);
        seen.push_back(SelectedRows(list));
        Click(apply, 1);
    });
    Click(dialog, CServerPropertiesDlg::kApplyToId);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 1, 2}, {}, {0, 1, 2}, {0, 2}}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    Done(peer);
}

TEST_F(ScheduleDialogs, ServersGoneFromTheTableWhileTheListIsOpenAreSkipped) {
    ScriptPeer peer;
    Farm(peer);
    peer.Expect(GwksBytes(kOther)).Reply(AsBytes(WeekSchedule{}));
    Open(peer);
    CServerPropertiesDlg dialog(session, model, kOther, Cursor());
    Show(dialog);
    WhenModal<CApplyPropertiesDlg>([&](CApplyPropertiesDlg& apply) {
        Click(apply, CApplyPropertiesDlg::kSelectAllId);
        // Comes between selecting and accepting, so the chosen rows no longer have a server behind
        // them; the script ends at the GWKS, and the editor still closes as accepted.
        model.ClearQueue(); // what a refresh finding no servers leaves
        Click(apply, 1);
    });
    Click(dialog, CServerPropertiesDlg::kApplyToId);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    Done(peer);
}

} // namespace
