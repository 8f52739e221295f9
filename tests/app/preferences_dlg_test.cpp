// The preferences dialog with real widgets: the rate field's correction while typing and
// pasting, its enabling, OK and Cancel, the drop choice, the tab order, captions that fit, and
// when OK has to restart the refresh timer.

#include "app/preferences_dlg.h"
#include "report/report_dlg.h"
#include "support/dialog_controls.h"
#include "support/test_prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Drives the preferences dialog through its real widgets and checks which Preferences value comes
// out. Some tests build the dialog themselves and read its widgets or Values(). Those about how
// the dialog ends go through RunWith, which queues the actions, opens the dialog modally and hands
// back an optional result. The starting values are kStart or an edited copy of it, and widgets are
// found by numeric control id, 1 being OK. PrintTo makes GoogleTest show a failed comparison field
// by field; it stands outside the unnamed namespace so that argument-dependent lookup finds it.
void PrintTo(const Preferences& p, std::ostream* os) {
    *os << "connect " << p.autoConnect << " refresh " << p.autoRefresh << " rate " << p.refreshRate
        << " activation " << p.confirmActivation << " deletion " << p.confirmDeletion << " drop "
        << (p.drop == DropPosition::After ? "after" : "before") << " progress " << p.progressRefresh
        << " notify " << p.notifyJobCompleted << p.notifyServerFailed << p.notifyConnectionLost
        << " reconnect " << p.reconnect;
}

namespace {

// Runs the dialog modally over `start`, with `act` working it once it shows.
std::optional<Preferences> RunWith(const Preferences& start,
                                   const std::function<void(CPreferencesDlg&)>& act) {
    // Queued before the dialog opens, because the modal call below blocks: the zero timer fires
    // inside the dialog's own event loop, when it is the active modal widget. `act` has to end by
    // closing the dialog, or that call does not return.
    QTimer::singleShot(0, [act] {
        auto* d = dynamic_cast<CPreferencesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
    return RunPreferencesDialog(start, nullptr);
}

// Fields not named here keep the defaults of Preferences. Tests compare whole structs, so a change
// that leaks into another field fails them too.
const Preferences kStart{.autoConnect = false,
                         .autoRefresh = true,
                         .refreshRate = 5,
                         .confirmActivation = true,
                         .confirmDeletion = false,
                         .drop = DropPosition::After};

TEST(PreferencesDlg, RateIsCorrectedAsItIsTyped) {
    // Each row is played in the order of its fields: set the start text, select or not, backspace,
    // type, paste. With start "3" and typed "1" the field would read 31, which is over the top of
    // 30 and becomes "30".
    struct Case {
        QString start;
        bool selectAll;
        int backspaces;
        QString typed;
        QString pasted;
        QString shown;
    } cases[] = {
        {"3", false, 0, "0", "", "30"},
        {"3", false, 0, "1", "", "30"}, // 31
        {"5", false, 0, "0", "", "30"}, // 50
        {"1", false, 0, "5", "", "15"},
        {"12", false, 2, "", "", "1"}, // emptied: 1 at once
        {"5", true, 0, "0", "", "1"},
        {"5", false, 0, "x", "", "5"}, // digits only
        {"5", true, 0, "", "7a", "5"}, // a paste with a letter is refused whole
        {"5", true, 0, "", "007", "007"},
        {"5", true, 0, "", "99999999999999999999999999", "30"}, // saturates, no overflow
        {"5", true, 0, "", QString(80, '9'), "30"},             // beyond what is read
    };
    for (const Case& c : cases) {
        CPreferencesDlg d(kStart);
        d.show();
        QLineEdit* rate = Control<QLineEdit>(d, 1090);
        rate->setText(c.start);
        rate->setFocus();
        // Puts the cursor behind the text with nothing selected, so typed digits append: "1" and
        // then "5" must give "15".
        rate->end(false);
        if (c.selectAll) {
            // With everything selected the first key or paste replaces the text: "0" over a
            // selected "5" is 0 and is raised to "1", where appending it would have made 50 and so
            // "30".
            rate->selectAll();
        }
        // Real key presses, so the correction runs after each one: "12" becomes "1", then empty,
        // which is turned into "1" at once.
        for (int i = 0; i < c.backspaces; ++i) {
            QTest::keyClick(rate, Qt::Key_Backspace);
        }
        QTest::keyClicks(rate, c.typed);
        // Inserting an empty string would still delete a selection, so rows without a paste skip
        // the call.
        if (!c.pasted.isEmpty()) {
            rate->insert(c.pasted); // what a paste does
        }
        EXPECT_EQ(rate->text(), c.shown)
            << c.start.toStdString() << " +" << c.typed.toStdString() << c.pasted.toStdString();
        // The value is compared as a number, since the text may keep leading zeros: "007" stays as
        // typed but gives 7.
        EXPECT_EQ(d.Values().refreshRate, c.shown.toInt());
    }
}

TEST(PreferencesDlg, RateFieldFollowsEnabled) {
    Preferences off = kStart;
    off.autoRefresh = false;
    CPreferencesDlg d(off);
    d.show();
    QLineEdit* rate = Control<QLineEdit>(d, 1090);
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(rate->text(), "5");
    // 1085 is the automatic refresh check box; each click toggles it, and the rate field has to
    // follow without its text being touched.
    Click(d, 1085);
    EXPECT_TRUE(rate->isEnabled());
    Click(d, 1085);
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(rate->text(), "5"); // kept while disabled
    EXPECT_EQ(d.windowTitle(), "User Preferences");
}

TEST(PreferencesDlg, OkCopiesBackCancelAndCloseChangeNothing) {
    // OK with nothing edited must still return a value, equal to the start, and not nullopt; that
    // is how accepting differs from leaving.
    EXPECT_EQ(RunWith(kStart, [](CPreferencesDlg& d) { Click(d, 1); }), kStart);

    Preferences changed{.autoConnect = true,
                        .autoRefresh = false,
                        .refreshRate = 12,
                        .confirmActivation = false,
                        .confirmDeletion = true,
                        .drop = DropPosition::Before};
    // Clicks toggle, so this reaches `changed` only from kStart: each check box ends up opposite
    // to its start, and 1103 picks Before. Clicking 1085 turns refresh off, yet the rate of 12 is
    // still expected back.
    auto change = [](CPreferencesDlg& d) {
        Control<QLineEdit>(d, 1090)->setText("12");
        for (int id : {1085, 1086, 1087, 1102, 1103}) {
            Click(d, id);
        }
    };
    EXPECT_EQ(RunWith(kStart,
                      [&](CPreferencesDlg& d) {
                          change(d);
                          Click(d, 1);
                      }),
              changed);
    // Enter is OK's, also from the rate field
    EXPECT_EQ(RunWith(kStart,
                      [&](CPreferencesDlg& d) {
                          change(d);
                          QTest::keyClick(Control<QLineEdit>(d, 1090), Qt::Key_Return);
                      }),
              changed);
    // The Cancel button, closing the window and Escape. Each runs after real edits, so a result of
    // nullopt shows that the edits were dropped.
    const std::function<void(CPreferencesDlg&)> leave[] = {
        [](CPreferencesDlg& d) { Click(d, 2); },
        [](CPreferencesDlg& d) { d.close(); },
        [](CPreferencesDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto& how : leave) {
        EXPECT_EQ(RunWith(kStart,
                          [&](CPreferencesDlg& d) {
                              change(d);
                              how(d);
                          }),
                  std::nullopt);
    }
}

// The progress refresh in seconds: up to an hour, 0 (or nothing) for off; what the dialog does
// not show comes back as it went in.
TEST(PreferencesDlg, ProgressRefreshIsKeptToAnHour) {
    Preferences start = kStart;
    start.progressRefresh = 5;
    // An empty field stays empty on screen but counts as 0, while 99999 is cut to 3600 in the
    // field itself.
    const struct {
        QString typed;
        QString shown;
        int value;
    } cases[] = {{"12", "12", 12}, {"99999", "3600", 3600}, {"", "", 0}, {"0", "0", 0}};
    for (const auto& c : cases) {
        QString shown;
        const std::optional<Preferences> got = RunWith(start, [&](CPreferencesDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, 1105)->text(), "5");
            Control<QLineEdit>(d, 1105)->setText(c.typed);
            // Read before OK is clicked, which shows that the limit acts on the text at once and
            // not only when the dialog is accepted.
            shown = Control<QLineEdit>(d, 1105)->text();
            Click(d, 1);
        });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(shown, c.shown);
        // Only progressRefresh may differ from the start; comparing the whole struct also covers
        // the fields that the dialog does not show.
        Preferences expected = start;
        expected.progressRefresh = c.value;
        EXPECT_EQ(*got, expected) << c.typed.toStdString();
    }
}

// Each notification's box, and reconnecting's, shows its preference and gives back only its own;
// its mnemonic reaches it as a click does.
TEST(PreferencesDlg, EachNotificationAndReconnectingHasItsOwnBox) {
    Preferences start = kStart;
    start.notifyJobCompleted = true;
    // One box starts unchecked so that toggling is tried in both directions.
    start.notifyServerFailed = false;
    start.notifyConnectionLost = true;
    start.reconnect = true;
    const struct {
        int id;
        const char* caption;
        Qt::Key mnemonic;
        // The pointer to member ties a box to its field, so the same code can read the starting
        // state and work out the expected result.
        bool Preferences::*member;
    } boxes[] = {
        {1106, "When a job co&mpletes", Qt::Key_M, &Preferences::notifyJobCompleted},
        {1107, "When a &server fails", Qt::Key_S, &Preferences::notifyServerFailed},
        {1108, "When the co&nnection is lost", Qt::Key_N, &Preferences::notifyConnectionLost},
        {1109, "&Reconnect automatically", Qt::Key_R, &Preferences::reconnect},
    };
    for (const auto& box : boxes) {
        // Every box gets a fresh dialog for the click and another for the key, so one toggle
        // cannot undo the other.
        for (const bool byKey : {false, true}) {
            const std::optional<Preferences> got = RunWith(start, [&](CPreferencesDlg& d) {
                QCheckBox* check = Control<QCheckBox>(d, box.id);
                EXPECT_EQ(check->text(), box.caption);
                EXPECT_EQ(check->isChecked(), start.*box.member);
                if (byKey) {
                    QApplication::setActiveWindow(&d); // shortcuts go to the active window
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                    QTest::keyClick(QApplication::focusWidget(), box.mnemonic, Qt::AltModifier);
                    // a mnemonic clicks the way the mouse is seen to: a moment later
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return check->isChecked() != start.*box.member; }, 2000));
                } else {
                    Click(d, box.id);
                }
                // OK comes only after the box has been seen to change; clicked earlier, it could
                // accept the old state while the mnemonic's click is still pending.
                Click(d, 1);
            });
            ASSERT_TRUE(got.has_value());
            Preferences expected = start;
            // Exactly one field is flipped; a box wired to its neighbour's preference would change
            // the wrong one and fail the comparison.
            expected.*box.member = !(start.*box.member);
            EXPECT_EQ(*got, expected) << box.caption << (byKey ? " by its key" : "");
        }
    }
}

TEST(PreferencesDlg, AboveIsBeforeAndBelowIsAfter) {
    // Both starting choices are tried, since a dialog that always opened with the same button
    // checked would pass with only one of them.
    for (DropPosition drop : {DropPosition::After, DropPosition::Before}) {
        Preferences start = kStart;
        start.drop = drop;
        CPreferencesDlg d(start);
        EXPECT_EQ(Control<QRadioButton>(d, 1104)->isChecked(), drop == DropPosition::After);
        EXPECT_EQ(Control<QRadioButton>(d, 1103)->isChecked(), drop == DropPosition::Before);
        d.show();
        Click(d, 1103);
        EXPECT_EQ(d.Values().drop, DropPosition::Before);
        Click(d, 1104);
        EXPECT_EQ(d.Values().drop, DropPosition::After);
    }
}

TEST(PreferencesDlg, TabOrderFollowsTheTemplate) {
    CPreferencesDlg d(kStart);
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    Control<QWidget>(d, 1085)->setFocus();
    std::vector<QString> order;
    // Twelve steps from 1085 make a full round: the last one must land on 1085 again, which proves
    // that no further stop is hidden in the cycle.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    // the radio buttons have no tab stop; their mnemonics reach them
    EXPECT_EQ(order,
              (std::vector<QString>{"control1090", "control1086", "control1087", "control1102",
                                    "control1105", "control1109", "control1106", "control1107",
                                    "control1108", "control1", "control2", "control1085"}));
}

// Our font is wider than the one the templates were drawn for: no caption may be cut.
TEST(PreferencesDlg, EveryCaptionFitsItsControl) {
    TestPrompter prompter;
    CPreferencesDlg preferences(kStart);
    CReportDlg report(prompter, "");
    for (QDialog* d : std::initializer_list<QDialog*>{&preferences, &report}) {
        for (QWidget* w : d->findChildren<QWidget*>()) {
            // Only widgets that draw a caption are measured: their size hint follows from the text
            // and font, so a width below it means a cut caption.
            if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QCheckBox*>(w) != nullptr ||
                qobject_cast<QRadioButton*>(w) != nullptr) {
                EXPECT_GE(w->width(), w->sizeHint().width())
                    << d->windowTitle().toStdString() << ": " << w->objectName().toStdString();
                EXPECT_LE(w->geometry().right(), d->width()) << w->objectName().toStdString();
            }
        }
    }
}

TEST(PreferencesDlg, TimerRestartsOnlyForRefreshOrRate) {
    // Returns an edited copy of kStart, so each row below names only what differs from it.
    auto with = [](auto edit) {
        Preferences p = kStart;
        edit(p);
        return p;
    };
    const std::pair<Preferences, bool> cases[] = {
        {kStart, false},
        {with([](Preferences& p) { p.refreshRate = 10; }), true},
        {with([](Preferences& p) { p.autoRefresh = false; }), true},
        {with([](Preferences& p) {
             // Three changes at once, none of them to refresh or rate, must leave the running
             // timer alone.
             p.autoConnect = true;
             p.confirmDeletion = true;
             p.drop = DropPosition::Before;
         }),
         false},
    };
    for (const auto& [after, restart] : cases) {
        EXPECT_EQ(RefreshTimerNeedsRestart(kStart, after), restart)
            << ::testing::PrintToString(after);
    }
    // The rate is 5 on both sides here, so the restart comes from the switch from off to on alone.
    Preferences off = kStart;
    off.autoRefresh = false;
    EXPECT_TRUE(RefreshTimerNeedsRestart(off, kStart)); // turned on: started with the rate
}

} // namespace
