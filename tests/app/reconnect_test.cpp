// Reconnecting as an operator meets it, against the simulator: the manager drops the
// connection while the window is idle; the window notices at once, keeps what it shows,
// greyed, with the title and the status bar saying so and the commands off, and the next
// attempt (its timer fired by hand) brings the queue back with the open jobs, the selection
// and the tab as they were. Escape stops the attempts, and so does the preference turned off;
// with it off a loss is told by the transport's box, as it always was.

#include "app/clock_status_bar.h"
#include "details/tab_ctrl_view.h"
#include "res/resource_ids.h"
#include "support/frame_fixture.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Reconnecting : public FrameFixture {
  protected:
    bool Lost() {
        return QTest::qWaitFor([&] { return !frame->Session().SessionExists(); }, 3000);
    }
    std::string Status() { return frame->StatusBar()->MessagePane()->text().toStdString(); }
};

TEST_F(Reconnecting, AnIdleWindowNoticesTheLossAndComesBackAsItWas) {
    OpenDemo();
    CServerTree* tree = frame->Tree();
    const QModelIndex logo = tree->Items()->JobIndex(FindJobItem(*tree->Items(), "Logo_Spin"));
    tree->expand(logo);
    tree->SelectItem(tree->Items()->ServerIndex(logo.row(), 1));
    frame->Details()->Tabs()->setCurrentIndex(CTabCtrlView::kServerSystemTab);
    const std::string title = frame->windowTitle().toStdString();
    const auto rows = tree->Items()->ItemCount();

    ASSERT_TRUE(sim->DropAllClients());
    ASSERT_TRUE(Lost()) << "the drop went unnoticed";
    const std::string manager = "127.0.0.1";
    EXPECT_EQ(Status(), "Disconnected from " + manager + ": reconnecting in 2 s");
    EXPECT_EQ(frame->windowTitle().toStdString(),
              title + " - Disconnected from " + manager + ": reconnecting in 2 s");
    EXPECT_TRUE(prompter.asked.empty()) << "the loss is told without a box";
    EXPECT_EQ(tree->Items()->ItemCount(), rows) << "the tree keeps what it showed";
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_EQ(frame->Timers().Period(ids::kReconnectTimer), 2000);
    frame->UpdateCommandUI();
    for (int id : {ids::kDelete, ids::kDeactivate, ids::kRefresh, ids::kRetryFailed}) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }

    frame->Timers().Fire(ids::kReconnectTimer);
    ASSERT_TRUE(frame->Session().SessionExists());
    EXPECT_EQ(frame->windowTitle().toStdString(), title);
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_TRUE(
        tree->isExpanded(tree->Items()->JobIndex(FindJobItem(*tree->Items(), "Logo_Spin"))));
    EXPECT_EQ(frame->Selection().kind, kKindServer);
    EXPECT_EQ(frame->Selection().jobName, "Logo_Spin");
    EXPECT_EQ(frame->Details()->Tabs()->currentIndex(), CTabCtrlView::kServerSystemTab);
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kReconnectTimer));
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(Reconnecting, EscapeStopsTheAttempts) {
    OpenDemo();
    ASSERT_TRUE(sim->DropAllClients());
    ASSERT_TRUE(Lost());
    QTest::keyClick(frame->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kReconnectTimer));
    EXPECT_EQ(frame->Tree()->Items()->ItemCount(), 0) << "emptied as for a loss";
    EXPECT_TRUE(frame->Tree()->isEnabled());
    EXPECT_EQ(Status(), "Ready");
    EXPECT_FALSE(frame->Session().SessionExists());
}

// With the preference off the loss closes the session and the transport's box tells it, as
// before reconnecting existed; the notification of the loss, without a notification service on
// the bus (the tests' bus goes nowhere), is in the status bar.
TEST_F(Reconnecting, NeverWhileThePreferenceIsOff) {
    ASSERT_NO_FATAL_FAILURE(OpenSim({"--scenario", "demo", "--speed", "0"},
                                    "[Lost Connection]\nReconnect Automatically=NO\n"));
    EXPECT_FALSE(frame->Prefs().reconnect);
    ASSERT_TRUE(sim->DropAllClients());
    ASSERT_TRUE(Lost());
    Pump();
    EXPECT_EQ(Captions(), (std::vector<std::string>{" Queue Manager Transport Error   "}));
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kReconnectTimer));
    EXPECT_EQ(frame->Tree()->Items()->ItemCount(), 0);
    EXPECT_TRUE(frame->Tree()->isEnabled());
    EXPECT_EQ(Status(), "Connection to 127.0.0.1 lost: " + prompter.asked.front().text);
}

// The preference turned off in the dialog while an attempt waits: no more attempts, the views
// emptied as for a loss, and the file says so at exit.
TEST_F(Reconnecting, ThePreferenceTurnedOffStopsTheAttempts) {
    OpenDemo();
    ASSERT_TRUE(frame->Prefs().reconnect);
    ASSERT_TRUE(sim->DropAllClients());
    ASSERT_TRUE(Lost());
    ASSERT_TRUE(frame->Timers().IsRunning(ids::kReconnectTimer));
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>("control1109")->click();
        dialog->findChild<QPushButton*>("control1")->click();
    });
    frame->OnPreferences();
    EXPECT_FALSE(frame->Prefs().reconnect);
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kReconnectTimer));
    EXPECT_EQ(frame->Tree()->Items()->ItemCount(), 0);
    EXPECT_TRUE(frame->Tree()->isEnabled());
    EXPECT_TRUE(prompter.asked.empty());
    Close();
    EXPECT_NE(ReadIni().find("\n[Lost Connection]\nReconnect Automatically=NO\n"),
              std::string::npos)
        << ReadIni();
}

} // namespace
