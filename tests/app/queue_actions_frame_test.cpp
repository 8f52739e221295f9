// The queue actions as an operator reaches them, against the simulator, which writes down
// every request it handles: deactivating from the Actions menu, deleting with its one delayed
// refresh, reordering by dragging, and in a read-only session every path at once (menu,
// tool bar, keys, pop-up menu, drag, double-click) with nothing sent and nothing asked.

#include "app/clock_status_bar.h"
#include "app/manager_tool_bar.h"
#include "app/message_box_prompter.h"
#include "monitor/activity_monitor_dlg.h"
#include "monitor/activity_monitor_switch.h"
#include "res/resource_ids.h"
#include "support/files.h"
#include "support/frame_fixture.h"
#include "support/sim_process.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace {

class Operator : public FrameFixture {
  protected:
    void OpenLogged(const std::vector<std::string>& extra = {}) {
        OpenDemoLogged(extra);
        prompter.asked.clear();
        tree = frame->Tree();
    }
    static bool Has(const std::vector<std::string>& codes, const std::string& code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    QModelIndex Job(int row) { return tree->Items()->JobIndex(row); }
    std::string JobName(int row) { return tree->Items()->JobItem(row).name; }
    QPoint OnLabel(const QModelIndex& item) {
        const TreeItemParts parts = tree->ItemParts(item);
        return QPoint(parts.label.left() + 3, parts.label.center().y());
    }
    // Presses on the job and moves past the drag distance; answers where the cursor is from
    // the corner of the picture.
    QPoint BeginDragJob(const QModelIndex& from) {
        const QPoint press = OnLabel(from);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, press);
        const QPoint moved = press + QPoint(QApplication::startDragDistance() + 1, 0);
        QTest::mouseMove(tree->viewport(), moved);
        return moved - tree->ItemParts(from).item.topLeft();
    }
    void DropJobOn(const QModelIndex& onto, const QPoint& offset) {
        const QPoint target = tree->ItemParts(onto).item.topLeft() + QPoint(2, 2) + offset;
        QTest::mouseMove(tree->viewport(), target);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, target);
    }
    void DragJob(const QModelIndex& from, const QModelIndex& onto) {
        DropJobOn(onto, BeginDragJob(from));
    }

    CServerTree* tree = nullptr;
};

TEST_F(Operator, DeactivateDeleteAndReorderReachTheManager) {
    OpenLogged();
    const std::string first = JobName(0); // active in the demo farm
    tree->SelectItem(Job(0));
    Requests();

    frame->Action(ids::kDeactivate)->trigger(); // the question's Yes is what Enter gives
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Confirm Job Deactivation?");
    std::vector<std::string> sent = Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "UPST");
    EXPECT_TRUE(Has(sent, "LJOB")); // the queue reloads
    EXPECT_EQ(frame->Model().Job(frame->Model().FindJobByName(first)).record.state, kJobInactive);

    tree->SelectItem(Job(0));
    frame->Action(ids::kDelete)->trigger();
    sent = Requests();
    EXPECT_EQ(sent, (std::vector<std::string>{"DELE", "GPRG"})); // the next job's summary
    EXPECT_EQ(frame->Model().FindJobByName(first), -1);
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 5000);
    frame->Timers().Fire(ids::kAutoRefreshTimer); // five seconds later: one reload
    sent = Requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "LJOB"), 1);
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 60000);

    // the first job dropped on the third lands after it
    const int jobs = tree->Items()->JobCount();
    const std::string a = JobName(0), b = JobName(1), c = JobName(2), d = JobName(3);
    DragJob(Job(0), Job(2));
    sent = Requests();
    EXPECT_TRUE(Has(sent, "CHGO"));
    EXPECT_TRUE(Has(sent, "LJOB"));
    ASSERT_EQ(tree->Items()->JobCount(), jobs);
    EXPECT_EQ((std::vector<std::string>{JobName(0), JobName(1), JobName(2), JobName(3)}),
              (std::vector<std::string>{b, c, a, d}));
    EXPECT_FALSE(frame->ActionInProgress());

    // a right click on the fourth job selects it and opens the pop-up beside it
    int menus = 0;
    tree->SetMenuRunner([&](QMenu&, const QPoint&) {
        ++menus;
        return static_cast<QAction*>(nullptr);
    });
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, OnLabel(Job(3)));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(tree->SelectedItem(), Job(3));
}

// The manager drops the clicked job while its pop-up menu is up and the auto refresh comes
// due: the refresh waits for the menu, and Delete goes to the job that was clicked, never to
// the one a rebuilt tree would have selected in its place.
TEST_F(Operator, APopUpMenuCommandActsOnTheJobClicked) {
    OpenLogged();
    const int jobs = tree->Items()->JobCount();
    const std::string clicked = JobName(1);
    tree->SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        frame->Session().DeleteJob(clicked);
        frame->Timers().Fire(ids::kAutoRefreshTimer);
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator() && a->data().toInt() == ids::kDelete) {
                return a;
            }
        }
        return nullptr;
    });
    Requests();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, OnLabel(Job(1)));
    EXPECT_FALSE(Has(Requests(), "LJOB"));
    ASSERT_GE(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Are you sure you want to delete job " + clicked);
    frame->OnRefresh();
    EXPECT_EQ(tree->Items()->JobCount(), jobs - 1); // only the clicked job is gone
}

// F5 during a drag is refused, as the auto refresh's tick is: the release still drops the job.
TEST_F(Operator, RefreshWaitsForADragToEnd) {
    OpenLogged();
    const std::string a = JobName(0), b = JobName(1);
    const QPoint offset = BeginDragJob(Job(0));
    ASSERT_TRUE(tree->Dragging());
    Requests();
    QTest::keyClick(tree, Qt::Key_F5);
    EXPECT_FALSE(Has(Requests(), "LJOB"));
    DropJobOn(Job(1), offset);
    EXPECT_TRUE(Has(Requests(), "CHGO"));
    EXPECT_EQ(JobName(0), b);
    EXPECT_EQ(JobName(1), a);
}

// A written report says where it went; a cancelled one says nothing.
TEST_F(Operator, AWrittenReportIsToldInTheStatusBar) {
    OpenLogged();
    tree->SelectItem(Job(0));
    for (bool write : {false, true}) {
        QTimer::singleShot(100, [write] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            if (!write) {
                dialog->reject();
                return;
            }
            auto* path = dialog->findChild<QLineEdit*>("control1101");
            path->setText("report <1>.txt");
            QTest::keyClick(path, Qt::Key_Return);
        });
        frame->Action(ids::kReport)->trigger();
        const QString shown = frame->StatusBar()->MessagePane()->text();
        if (write) {
            EXPECT_EQ(shown, "Report written to " +
                                 QString::fromStdString(dir.path().toStdString()) +
                                 "/report <1>.txt");
            EXPECT_EQ(frame->StatusBar()->MessagePane()->textFormat(), Qt::PlainText);
        } else {
            EXPECT_EQ(shown, "Ready");
        }
    }
}

// Every command of the menus reaches its handler: the dialogs open (each is closed as soon as
// it is up), the question is asked, the monitor's window comes and goes.
TEST_F(Operator, EveryMenuCommandReachesItsHandler) {
    OpenLogged();
    tree->expand(Job(0));
    std::vector<std::string> opened;
    auto closeWhenUp = [&] {
        QTimer::singleShot(200, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened.push_back(dialog->windowTitle().trimmed().toStdString());
                dialog->close();
            }
        });
    };
    tree->SelectItem(tree->Items()->ServerIndex(0, 0));
    Requests();
    closeWhenUp();
    frame->Action(ids::kProperties)->trigger();
    EXPECT_TRUE(Has(Requests(), "GWKS"));
    closeWhenUp();
    frame->Action(ids::kPreferences)->trigger();
    tree->SelectItem(Job(0));
    closeWhenUp();
    frame->Action(ids::kReport)->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"Server Properties", "User Preferences",
                                                "Report Generation"}));

    prompter.answers = {PromptAnswer::No};
    frame->Action(ids::kDeleteQueue)->trigger();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, "Queue Deletion Confirmation");

    frame->Action(ids::kActivityMonitor)->trigger();
    EXPECT_TRUE(frame->ActivityMonitor().On());
    EXPECT_TRUE(frame->Action(ids::kActivityMonitor)->isChecked());
    frame->Action(ids::kActivityMonitor)->trigger();
    EXPECT_FALSE(frame->ActivityMonitor().On());
    EXPECT_FALSE(frame->Action(ids::kActivityMonitor)->isChecked());

    // a lost connection closes the monitor, and it stays off after the next connection
    frame->Action(ids::kActivityMonitor)->trigger();
    ASSERT_NE(frame->ActivityMonitor().Window(), nullptr);
    frame->Session().CloseSession();
    EXPECT_FALSE(frame->ActivityMonitor().On());
    EXPECT_FALSE(frame->Action(ids::kActivityMonitor)->isChecked());
    frame->OnConnect();
    EXPECT_EQ(frame->ActivityMonitor().Window(), nullptr);
}

// The real boxes: Enter answers a question Yes, Escape No.
// The real boxes: Enter answers a question Yes, Escape No; a question whose Yes destroys much
// takes No for Enter.
TEST(Questions, EnterAnswersTheDefault) {
    QWidget owner;
    MessageBoxPrompter prompter(&owner);
    const struct {
        PromptButtons buttons;
        Qt::Key key;
        PromptAnswer answer;
    } cases[] = {
        {PromptButtons::YesNo, Qt::Key_Return, PromptAnswer::Yes},
        {PromptButtons::YesNo, Qt::Key_Escape, PromptAnswer::No},
        {PromptButtons::YesNoDefaultNo, Qt::Key_Return, PromptAnswer::No},
        {PromptButtons::YesNoDefaultNo, Qt::Key_Escape, PromptAnswer::No},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(100, [k = c.key] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QTest::keyClick(box, k);
            }
        });
        EXPECT_EQ(prompter.Message("Are you sure you want to delete ALL jobs (2 jobs on r)",
                                   "Queue Deletion Confirmation", MessageIcon::Question, c.buttons),
                  c.answer);
    }
}

// A name in a box is the name: markup stays text, and 8-bit bytes read as the tree reads them.
TEST(Questions, NamesAreShownAsPlainTextByTheTreesRule) {
    QWidget owner;
    MessageBoxPrompter prompter(&owner);
    const struct {
        std::string name;
        QString shown;
    } cases[] = {
        {"<b>Bold</b> & <i>co</i>", "<b>Bold</b> & <i>co</i>"},
        {"Sc\xe8ne 1", QString::fromUtf8("Sc\u00e8ne 1")},
        {"Sc\xc3\xa8ne 2", QString::fromUtf8("Sc\u00e8ne 2")},
    };
    for (const auto& c : cases) {
        QString text;
        QString caption;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                caption = box->windowTitle();
                format = box->textFormat();
                box->reject();
            }
        });
        prompter.Message("Are you sure you want to delete job " + c.name, "Error " + c.name,
                         MessageIcon::Question, PromptButtons::YesNo);
        EXPECT_EQ(text, "Are you sure you want to delete job " + c.shown);
        EXPECT_EQ(caption, "Error " + c.shown);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

// OK restarts the auto-refresh only when auto refresh or its rate changed; turning it off also
// drops a refresh still pending after a deletion.
TEST_F(Operator, PreferencesRestartTheRefreshOnlyForItsOwnChanges) {
    OpenLogged();
    auto withPreferences = [&](const std::function<void(QDialog&)>& edit) {
        QTimer::singleShot(100, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                edit(*dialog);
                dialog->accept();
            }
        });
        frame->Action(ids::kPreferences)->trigger();
    };
    auto rate = [](QDialog& d) { return d.findChild<QLineEdit*>("control1090"); };
    auto enabled = [](QDialog& d) { return d.findChild<QCheckBox*>("control1085"); };

    frame->ArmPostDeletionRefresh();
    withPreferences([](QDialog&) {}); // OK without changes: the pending refresh stands
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 5000);
    withPreferences([&](QDialog& d) { rate(d)->setText("7"); });
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 7 * 60000);
    EXPECT_EQ(frame->Prefs().refreshRate, 7);

    frame->ArmPostDeletionRefresh();
    withPreferences([&](QDialog& d) { enabled(d)->click(); });
    EXPECT_FALSE(frame->Prefs().autoRefresh);
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kAutoRefreshTimer));
    Requests();
    frame->Timers().Fire(ids::kAutoRefreshTimer); // a late tick of the old timer refreshes
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kAutoRefreshTimer)); // but does not restart it
}

// Preferences that leave the refresh timer alone still take effect at once: Confirm Job
// Deletion off deletes without a question, and Above drops a job before its target.
TEST_F(Operator, PreferencesThatLeaveTheTimerAloneTakeEffect) {
    OpenLogged();
    QTimer::singleShot(100, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QCheckBox*>("control1102")->click();
            dialog->findChild<QRadioButton*>("control1103")->click();
            dialog->accept();
        }
    });
    frame->Action(ids::kPreferences)->trigger();
    EXPECT_FALSE(frame->Prefs().confirmDeletion);
    EXPECT_TRUE(frame->DropBefore());
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 60000);

    const std::string a = JobName(0), b = JobName(1), c = JobName(2);
    DragJob(Job(0), Job(2)); // above the third: between the second and the third
    EXPECT_EQ(JobName(0), b);
    EXPECT_EQ(JobName(1), a);
    EXPECT_EQ(JobName(2), c);

    tree->SelectItem(Job(0));
    Requests();
    frame->Action(ids::kDelete)->trigger();
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(Has(Requests(), "DELE"));
    EXPECT_EQ(frame->Model().FindJobByName(b), -1);
}

TEST_F(Operator, ReadOnlyEveryPathSendsAndAsksNothing) {
    OpenLogged({"--read-only"});
    ASSERT_NE(frame->Session().ReadOnly(), 0);
    const QModelIndex job = Job(0);
    tree->expand(job);
    const QModelIndex server = tree->Items()->ServerIndex(0, 0);
    int chosen = 0;
    tree->SetMenuRunner([&](QMenu& menu, const QPoint&) {
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator() && a->data().toInt() == chosen) {
                return a;
            }
        }
        return static_cast<QAction*>(nullptr);
    });

    for (const QModelIndex& item : {job, server}) {
        tree->SelectItem(item);
        for (int id : {ids::kDeactivate, ids::kDelete, ids::kDeleteQueue, ids::kProperties}) {
            frame->Action(id)->trigger(); // the menu and its accelerators' route
        }
        for (int slot : {CManagerToolBar::kActivateSlot, 6, 9}) {
            frame->ToolBar()->SlotAction(slot)->trigger();
        }
        QTest::keyClick(tree, Qt::Key_Delete);
        QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
        for (int id : {ids::kDeactivate, ids::kDelete, ids::kProperties}) {
            chosen = id; // a stale pop-up's choice reaches the handler directly
            QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, OnLabel(item));
        }
        // and the handlers themselves refuse
        frame->OnActivateDeactivate();
        frame->OnDelete();
        frame->OnDeleteEntireQueue();
        frame->OnProperties();
    }
    DragJob(Job(0), Job(2));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, OnLabel(server));

    for (const std::string& code : Requests()) {
        for (const char* forbidden : {"DELE", "DSRV", "UPST", "UPSV", "CHGO", "SWKS", "GWKS"}) {
            EXPECT_NE(code, forbidden);
        }
    }
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_FALSE(frame->ActionInProgress());
}

} // namespace
