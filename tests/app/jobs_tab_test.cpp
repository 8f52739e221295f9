// The Jobs tab as an operator uses it against the simulator: the table of every job, its
// progress brought in by the live updates for the rows in view only, a row opened into the
// tree and back, a row's pop-up menu acting on that row's job, and what the settings file keeps
// of it.

#include "app/clock_status_bar.h"
#include "app/manager_tool_bar.h"
#include "details/jobs_table_model.h"
#include "details/jobs_table_view.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "res/resource_ids.h"
#include "support/files.h"
#include "support/frame_fixture.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

class JobsTab : public FrameFixture {
  protected:
    void OpenLogged(const std::vector<std::string>& extra = {}) { OpenDemoLogged(extra); }
    CTabCtrlView* View() { return frame->Details(); }
    CJobsTableView* Table() { return View()->JobsTable(); }
    // The text a column shows for a job, found by name.
    std::string Cell(const std::string& job, int column) {
        JobsTableModel* rows = Table()->Rows();
        for (int r = 0; r < rows->rowCount(); ++r) {
            if (rows->JobName(r) == job) {
                return rows->index(r, column).data().toString().toStdString();
            }
        }
        return "<no row>";
    }
    void ShowJobsTab() {
        // the keyboard focus is the window's only while it is the active one
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->Tree()->SelectItem(frame->Tree()->Items()->RootIndex());
        View()->Tabs()->setCurrentIndex(CTabCtrlView::kJobsTab);
        Pump();
    }
    QModelIndex ViewRowOf(const std::string& job) {
        const int row = Table()->Proxy()->RowOfJob(frame->Model().FindJobByName(job));
        return Table()->Proxy()->index(row, jobs_column::kJob);
    }
};

TEST_F(JobsTab, TheTableShowsTheQueueAndTheTicksBringItsProgress) {
    OpenLogged();
    ShowJobsTab();
    EXPECT_TRUE(Table()->isVisible());
    EXPECT_FALSE(View()->List()->isVisible());
    EXPECT_EQ(Table()->Rows()->rowCount(), frame->Model().JobCount());
    EXPECT_TRUE(Requests().empty()) << "the tab itself asks nothing";
    EXPECT_EQ(Cell("Logo_Spin", jobs_column::kState), "Active - 1 of 7 servers failed");
    EXPECT_EQ(Cell("Intro_Flythrough", jobs_column::kFrames), ""); // not asked yet

    frame->Timers().Fire(ids::kProgressTimer);
    const std::vector<std::string> asked = Requests();
    EXPECT_EQ(static_cast<int>(std::count(asked.begin(), asked.end(), "GPRG")),
              frame->Model().JobCount()); // ten jobs: all in view
    EXPECT_EQ(Cell("Intro_Flythrough", jobs_column::kFrames).rfind("30/", 0), 0u)
        << Cell("Intro_Flythrough", jobs_column::kFrames);
    EXPECT_FALSE(Cell("Intro_Flythrough", jobs_column::kProgress).empty());

    // another tab: the ticks ask for no job
    View()->Tabs()->setCurrentIndex(CTabCtrlView::kManagerStatusTab);
    Requests();
    frame->Timers().Fire(ids::kProgressTimer);
    const std::vector<std::string> later = Requests();
    EXPECT_EQ(std::count(later.begin(), later.end(), "GPRG"), 0);
}

// The tree says in its tool tips what the table says, and why a failed server in view failed:
// a tick brings that job's log up to date.
TEST_F(JobsTab, TheTreesToolTipsSayStateProgressAndReason) {
    OpenLogged();
    ShowJobsTab();
    CServerTree* tree = frame->Tree();
    const QModelIndex logo = tree->Items()->JobIndex(FindJobItem(*tree->Items(), "Logo_Spin"));
    auto tip = [](const QModelIndex& i) {
        return i.data(Qt::ToolTipRole).toString().toStdString();
    };
    EXPECT_EQ(tip(logo), "Active - 1 of 7 servers failed");
    tree->expand(logo);
    Pump();
    QModelIndex delta;
    for (int s = 0; s < tree->Items()->rowCount(logo); ++s) {
        const QModelIndex server = tree->Items()->ServerIndex(logo.row(), s);
        if (tree->Items()->RawText(server) == "delta") {
            delta = server;
        }
    }
    ASSERT_TRUE(delta.isValid());
    EXPECT_EQ(tip(delta), "Failed rendering"); // its log not looked at yet
    frame->Timers().Fire(ids::kProgressTimer);
    const std::vector<std::string> asked = Requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "GLOG"), 1);
    EXPECT_EQ(tip(logo).rfind("Active - 1 of 7 servers failed, ", 0), 0u) << tip(logo);
    EXPECT_EQ(
        tip(delta).rfind("Failed rendering: frame 7, Out of memory while loading textures, ", 0),
        0u)
        << tip(delta);
}

// Of a farm of hundreds of jobs only the rows in view, and a few around them, are asked for.
TEST_F(JobsTab, ATickAsksOnlyForTheRowsInView) {
    requestLog = dir.path().toStdString() + "/requests.log";
    ASSERT_NO_FATAL_FAILURE(
        OpenSim({"--servers", "20", "--jobs", "400", "--speed", "0", "--request-log", requestLog}));
    frame->resize(1000, 700);
    ShowJobsTab();
    Requests();
    frame->Timers().Fire(ids::kProgressTimer);
    const std::vector<std::string> asked = Requests();
    const auto gprg = std::count(asked.begin(), asked.end(), "GPRG");
    const auto inView = static_cast<long>(Table()->VisibleJobs(0).size());
    EXPECT_GT(inView, 5);
    EXPECT_GE(gprg, inView);
    EXPECT_LE(gprg, inView + 20);
}

TEST_F(JobsTab, ARowOpensItsJobAndTheRootComesBackToTheTable) {
    OpenLogged();
    ShowJobsTab();
    const QModelIndex row = ViewRowOf("Ocean_Waves");
    const QPoint at = Table()->visualRect(row).center();
    QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(frame->Selection().kind, kKindJob);
    EXPECT_EQ(frame->Selection().jobName, "Ocean_Waves");
    EXPECT_EQ(View()->Tabs()->tabText(0), "Job Summary");

    frame->Tree()->SelectItem(frame->Tree()->Items()->RootIndex());
    EXPECT_EQ(View()->Tabs()->currentIndex(), CTabCtrlView::kJobsTab);
    EXPECT_TRUE(Table()->isVisible());
    View()->Tabs()->setCurrentIndex(CTabCtrlView::kManagerConfigurationTab);
    frame->Tree()->SelectItem(frame->Tree()->Items()->JobIndex(0));
    frame->Tree()->SelectItem(frame->Tree()->Items()->RootIndex());
    EXPECT_EQ(View()->Tabs()->currentIndex(), CTabCtrlView::kManagerStatusTab);
}

// The row's menu is the tree's, for the row's job: Deactivate goes to that job, whatever the
// tree has selected.
TEST_F(JobsTab, ARowsMenuActsOnItsJob) {
    OpenLogged();
    ShowJobsTab();
    std::vector<std::pair<std::string, bool>> entries;
    frame->Tree()->SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator()) {
                entries.emplace_back(a->text().toStdString(), a->isEnabled());
                if (a->data().toInt() == ids::kDeactivate) {
                    chosen = a;
                }
            }
        }
        return chosen;
    });
    const QModelIndex row = ViewRowOf("Night_City");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, Table()->visualRect(row).center(),
                           Table()->viewport()->mapToGlobal(Table()->visualRect(row).center()));
    QApplication::sendEvent(Table()->viewport(), &menu);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), (std::pair<std::string, bool>{"Connect", false}));
    EXPECT_EQ(frame->Selection().kind, kKindRoot); // the tree's selection stays
    const std::vector<std::string> sent = Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "UPST");
    const int job = frame->Model().FindJobByName("Night_City");
    ASSERT_GE(job, 0);
    EXPECT_EQ(frame->Model().Job(job).record.state, kJobInactive);
    EXPECT_EQ(Cell("Night_City", jobs_column::kState), "Inactive");
}

// Many rows chosen with Ctrl: one question, each job's request, one refresh; the Delete key asks
// with No as its default, so Enter sends nothing; a job's failed servers are retried from its
// row's menu.
TEST_F(JobsTab, ManyRowsAtOnce) {
    OpenLogged();
    ShowJobsTab();
    Table()->setFocus();
    for (const char* job : {"Intro_Flythrough", "Logo_Spin", "Robot_Walk"}) {
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          Table()->visualRect(ViewRowOf(job)).center());
    }
    ASSERT_EQ(Table()->SelectedJobs().size(), 3u);
    prompter.asked.clear();
    frame->Action(ids::kDeactivate)->trigger();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text,
              "Deactivate 3 jobs: Intro_Flythrough, Logo_Spin, Robot_Walk?");
    EXPECT_EQ(prompter.asked[0].caption, "Deactivation Confirmation");
    std::vector<std::string> sent = Requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "UPST"), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "LJOB"), 1);

    Table()->setFocus();
    QTest::keyClick(Table(), Qt::Key_A, Qt::ControlModifier);
    prompter.asked.clear();
    QTest::keyClick(Table(), Qt::Key_Delete); // the question's Enter answers No
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text.rfind("Delete 10 jobs: ", 0), 0u) << prompter.asked[0].text;
    EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::YesNoDefaultNo);
    sent = Requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELE"), 0);

    // Logo_Spin alone: its one failed server, from its row's menu
    QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Table()->visualRect(ViewRowOf("Logo_Spin")).center());
    std::string retry;
    frame->Tree()->SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions()) {
            if (a->data().toInt() == ids::kRetryFailed) {
                retry = a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)");
                return a;
            }
        }
        return nullptr;
    });
    prompter.asked.clear();
    QContextMenuEvent menu(QContextMenuEvent::Mouse,
                           Table()->visualRect(ViewRowOf("Logo_Spin")).center(), QPoint());
    QApplication::sendEvent(Table()->viewport(), &menu);
    EXPECT_EQ(retry, "Retry Failed Servers (1)");
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Retry the failed server of Logo_Spin?");
    sent = Requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "UPSV"), 1);
}

// A job's summary is filled again on every progress tick and every refresh; the operator typing
// in the tool bar meanwhile keeps the keyboard there. Only a refresh of the manager box's own
// time still hands the focus to the tree, as it always did.
TEST_F(JobsTab, TypingInTheToolBarKeepsTheFocusThroughTheFills) {
    OpenLogged();
    ShowJobsTab();
    CServerTree* tree = frame->Tree();
    tree->SelectItem(tree->Items()->JobIndex(FindJobItem(*tree->Items(), "Intro_Flythrough")));
    Pump();
    ASSERT_TRUE(View()->SummaryShown());
    QLineEdit* filter = frame->ToolBar()->FilterBox();
    QWidget* managerBox = frame->ToolBar()->ManagerBox();
    struct Case {
        const char* name;
        QWidget* typedIn;
        bool refresh; // else a progress tick
        bool keeps;
    };
    const Case cases[] = {
        {"filter, tick", filter, false, true},
        {"filter, refresh", filter, true, true},
        {"manager box, tick", managerBox, false, true},
        {"manager box, refresh", managerBox, true, false},
    };
    for (const Case& c : cases) {
        c.typedIn->setFocus();
        Pump();
        ASSERT_TRUE(c.typedIn->hasFocus()) << c.name;
        Requests(); // what went before
        if (c.refresh) {
            frame->OnRefresh();
        } else {
            frame->Timers().Fire(ids::kProgressTimer);
        }
        Pump();
        EXPECT_FALSE(Requests().empty()) << c.name << ": the summary was filled again";
        EXPECT_EQ(c.typedIn->hasFocus(), c.keeps) << c.name;
        EXPECT_EQ(tree->hasFocus(), !c.keeps) << c.name;
    }
}

// The filter keeps the same jobs in the tree and the table, says how many, refuses a drag while
// it hides jobs, outlives a refresh, goes with Escape and is not saved.
TEST_F(JobsTab, TheFilterHidesRowsOfBothViews) {
    OpenLogged();
    ShowJobsTab();
    CServerTree* tree = frame->Tree();
    auto treeJobs = [&] {
        std::vector<std::string> shown;
        for (int j = 0; j < tree->Items()->JobCount(); ++j) {
            if (!tree->isRowHidden(j, tree->Items()->RootIndex())) {
                shown.push_back(tree->Items()->JobItem(j).name);
            }
        }
        return shown;
    };
    auto tableJobs = [&] {
        std::vector<std::string> shown;
        for (int r = 0; r < Table()->Proxy()->rowCount(); ++r) {
            shown.push_back(Table()->Rows()->JobName(Table()->Proxy()->JobAt(r)));
        }
        return shown;
    };
    QLineEdit* filter = frame->ToolBar()->FilterBox();
    EXPECT_EQ(filter->placeholderText(), "Filter jobs");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "FAILED");
    const std::vector<std::string> failing{"Logo_Spin", "Ocean_Waves"};
    EXPECT_EQ(treeJobs(), failing);
    EXPECT_EQ(tableJobs(), failing);
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "2 of 10 jobs shown");

    // a drag is refused: the order it sends must be the whole queue's
    tree->setFocus();
    const QModelIndex from = tree->Items()->JobIndex(FindJobItem(*tree->Items(), "Logo_Spin"));
    const TreeItemParts parts = tree->ItemParts(from);
    const QPoint press(parts.label.left() + 3, parts.label.center().y());
    const QPoint to = press + QPoint(0, 3 * parts.item.height());
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(tree->viewport(), to);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_FALSE(tree->Dragging());
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "Clear the filter to reorder jobs");

    frame->OnRefresh();
    EXPECT_EQ(treeJobs(), failing);
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "2 of 10 jobs shown");

    filter->clear();
    QTest::keyClicks(filter, "alice");
    EXPECT_EQ(treeJobs(), tableJobs());
    EXPECT_FALSE(treeJobs().empty());
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
    EXPECT_EQ(static_cast<int>(treeJobs().size()), frame->Model().JobCount());
    EXPECT_EQ(static_cast<int>(tableJobs().size()), frame->Model().JobCount());
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "Ready");
    QTest::keyClicks(filter, "shot");
    Close();
    EXPECT_EQ(ReadIni().find("shot"), std::string::npos);
}

TEST_F(JobsTab, TheSettingsFileKeepsTheTabAndTheColumns) {
    OpenLogged();
    ShowJobsTab();
    Table()->horizontalHeader()->resizeSection(jobs_column::kState, 321);
    Table()->sortByColumn(jobs_column::kProgress, Qt::DescendingOrder);
    Close();
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("[Jobs Table]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Last Tab=YES"), std::string::npos) << ini;
    EXPECT_NE(ini.find(",321,"), std::string::npos) << ini;

    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    Pump();
    EXPECT_EQ(View()->Tabs()->currentIndex(), CTabCtrlView::kJobsTab);
    EXPECT_EQ(Table()->horizontalHeader()->sectionSize(jobs_column::kState), 321);
    EXPECT_EQ(Table()->horizontalHeader()->sortIndicatorSection(), jobs_column::kProgress);
    EXPECT_EQ(Table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

} // namespace
