// The details pane and the window commands against the demo farm: which tabs a selection
// brings, what they show, Refresh putting everything back, the auto-refresh timer, and the
// enabling of the commands in read-write and read-only sessions.

#include "app/manager_tool_bar.h"
#include "details/log_find_bar.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "proto/requests.h"
#include "res/resource_ids.h"
#include "support/farm_bytes.h"
#include "support/frame_fixture.h"
#include "support/garbage_peer.h"
#include "support/recording_window.h"
#include "support/script_peer.h"
#include "support/sim_process.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Details : public FrameFixture {
  protected:
    CTabCtrlView* View() { return frame->Details(); }
    QueueTreeModel* Items() { return frame->Tree()->Items(); }
    QModelIndex JobItem(const std::string& name) {
        for (int j = 0; j < Items()->JobCount(); ++j) {
            if (Items()->JobItem(j).name == name) {
                return Items()->JobIndex(j);
            }
        }
        return {};
    }
    QModelIndex ServerItem(const std::string& job, const std::string& server) {
        const QModelIndex j = JobItem(job);
        for (int s = 0; s < Items()->rowCount(j); ++s) {
            if (Items()->RawText(Items()->ServerIndex(j.row(), s)) == server) {
                return Items()->ServerIndex(j.row(), s);
            }
        }
        return {};
    }
    std::vector<std::string> TabTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < View()->Tabs()->count(); ++i) {
            out.push_back(View()->Tabs()->tabText(i).toStdString());
        }
        return out;
    }
    std::string Value(const std::string& label) {
        for (int r = 0; r < View()->RowCount(); ++r) {
            if (View()->RowProperty(r) == "      " + label) {
                return View()->RowValue(r);
            }
        }
        return "<missing>";
    }
    void Shot(const char* name) {
        if (const char* shots = std::getenv("OVRA_SCREENSHOT_DIR")) {
            Pump();
            frame->grab().save(QString(shots) + "/" + name + ".png");
        }
    }
};

using Strings = std::vector<std::string>;

TEST_F(Details, TabSetsFollowTheSelection) {
    OpenDemo();
    EXPECT_EQ(TabTexts(), (Strings{"Manager Status", "Manager Configuration", "Jobs"}));
    // PROPERTY a third of the list's width at its first fill, which was before the window
    // took this size; VALUE reaches the list's right edge
    const int width = View()->List()->viewport()->width();
    EXPECT_EQ(View()->List()->columnWidth(0) + View()->List()->columnWidth(1), width);
    EXPECT_LT(View()->List()->columnWidth(0) * 3, width);
    EXPECT_GT(width, 300);
    EXPECT_EQ(Value("Number of Jobs"), "10");
    EXPECT_EQ(Value("Number of Servers"), "8");
    Shot("tabs_manager");
    View()->Tabs()->setCurrentIndex(1); // asks the manager again
    EXPECT_EQ(Value("Manager version"), "2.500");
    EXPECT_NE(Value("Total physical memory"), "<missing>");

    frame->Tree()->SelectItem(JobItem("Intro_Flythrough"));
    EXPECT_EQ(TabTexts(), (Strings{"Job Summary", "Advanced", "Server Statistics", "Log File"}));
    EXPECT_EQ(View()->Tabs()->currentIndex(), 0);
    EXPECT_EQ(View()->RowProperty(0), "JOB SUMMARY");
    EXPECT_EQ(Value("Job Filename"), "Intro_Flythrough.vtr");
    EXPECT_EQ(Value("Submitted by"), "alice");
    EXPECT_EQ(Value("Frames Processed"), "30");
    Shot("tabs_job");

    View()->Tabs()->setCurrentIndex(2);
    EXPECT_NE(Value("Alpha").find("average seconds  -  "), std::string::npos) << Value("Alpha");
    // another job keeps the tab the operator was looking at
    frame->Tree()->SelectItem(JobItem("Logo_Spin"));
    EXPECT_EQ(View()->Tabs()->currentIndex(), 2);
    View()->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(View()->RowCount(), 18);

    frame->Tree()->SelectItem(ServerItem("Logo_Spin", "delta"));
    EXPECT_EQ(TabTexts(), (Strings{"Server Status", "System", "Log File"}));
    EXPECT_EQ(View()->Tabs()->currentIndex(), 0);
    // with the last error its job's log holds, and when it was written
    EXPECT_EQ(Value("Server status")
                  .rfind("Failed rendering: frame 7, Out of memory while loading textures, ", 0),
              0u)
        << Value("Server status");
    Shot("tabs_server");
    View()->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Value("Current logged user"), "render");
    EXPECT_EQ(Value("TEMP directory"), "N/A");
    frame->Tree()->SelectItem(ServerItem("Sunset_Pan", "Echo"));
    EXPECT_EQ(View()->Tabs()->currentIndex(), 1);

    // the focus stays in the tree after a fill
    EXPECT_TRUE(frame->Tree()->hasFocus());
    QTest::mouseClick(View()->List()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(frame->Tree()->hasFocus());
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(Details, LongLabelsAreCutAndNothingFillsWithoutAConnection) {
    OpenDemo();
    View()->RemoveAllRows();
    View()->AddPropertyRow(0, std::string(200, 'x'), "v");
    EXPECT_EQ(View()->RowProperty(0), "      " + std::string(121, 'x'));

    frame->Session().CloseSession();
    EXPECT_EQ(View()->RowCount(), 0);
    View()->OnTabSelChange(CTabCtrlView::kTabControlId);
    EXPECT_EQ(View()->RowCount(), 0);
}

TEST_F(Details, RefreshPutsExpansionSelectionAndTabBack) {
    OpenDemo();
    CServerTree* tree = frame->Tree();
    // two expanded jobs that both list delta, delta selected under the second: only the
    // parent's text tells the two apart when the selection is found again
    std::vector<std::string> withDelta;
    for (int j = 0; j < Items()->JobCount(); ++j) {
        if (ServerItem(Items()->JobItem(j).name, "delta").isValid()) {
            withDelta.push_back(Items()->JobItem(j).name);
        }
    }
    ASSERT_GE(withDelta.size(), 3u);
    const std::string& first = withDelta[0];
    const std::string& second = withDelta[1];
    const std::string& closed = withDelta[2];
    tree->expand(JobItem(first));
    tree->expand(JobItem(second));
    tree->collapse(JobItem(closed));
    tree->SelectItem(ServerItem(second, "delta"));
    View()->Tabs()->setCurrentIndex(1);
    ASSERT_EQ(Value("Current logged user"), "render");

    frame->Action(ids::kRefresh)->trigger();
    EXPECT_TRUE(tree->isExpanded(JobItem(first)));
    EXPECT_TRUE(tree->isExpanded(JobItem(second)));
    EXPECT_FALSE(tree->isExpanded(JobItem(closed)));
    const QModelIndex selected = tree->SelectedItem();
    EXPECT_EQ(Items()->RawText(selected), "delta");
    EXPECT_EQ(Items()->RawText(selected.parent()), second);
    EXPECT_EQ(View()->Tabs()->currentIndex(), 1);
    EXPECT_EQ(Value("Current logged user"), "render");
    EXPECT_EQ(frame->SelectedItemKind(), 2);
}

TEST_F(Details, AutoRefreshTicksSkipWhileAnActionIsUnderWay) {
    OpenDemo();
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 60000);
    frame->Model().ClearQueue();
    frame->SetActionInProgress(true);
    frame->Timers().Fire(ids::kAutoRefreshTimer);
    EXPECT_EQ(frame->Model().JobCount(), 0);
    frame->SetActionInProgress(false);
    frame->Timers().Fire(ids::kAutoRefreshTimer);
    EXPECT_EQ(frame->Model().JobCount(), 10);

    frame->Session().CloseSession();
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kAutoRefreshTimer));
}

TEST_F(Details, CommandsFollowTheSelectionAndTheAccessGranted) {
    OpenDemo();
    auto enabled = [&](int id) {
        frame->UpdateCommandUI();
        return frame->Action(id)->isEnabled();
    };
    frame->Tree()->SelectItem(JobItem("Sunset_Pan"));
    EXPECT_TRUE(enabled(ids::kDelete));
    EXPECT_TRUE(enabled(ids::kReport));
    EXPECT_TRUE(enabled(ids::kDeactivate));
    EXPECT_FALSE(enabled(ids::kProperties));
    EXPECT_TRUE(enabled(ids::kDeleteQueue));
    frame->Tree()->SelectItem(ServerItem("Logo_Spin", "Alpha")); // working: nothing to reset
    EXPECT_TRUE(enabled(ids::kProperties));
    EXPECT_FALSE(enabled(ids::kDeactivate));
    frame->Tree()->SelectItem(ServerItem("Logo_Spin", "delta"));
    EXPECT_TRUE(enabled(ids::kDeactivate));

    // with the details pane the active view, Delete Entire Queue follows Delete
    frame->Tree()->SelectItem(Items()->RootIndex());
    EXPECT_TRUE(enabled(ids::kDeleteQueue));
    QTest::mouseClick(View()->List()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(frame->DetailsActive());
    EXPECT_FALSE(enabled(ids::kDelete));
    EXPECT_FALSE(enabled(ids::kDeleteQueue));
    QTest::mouseClick(frame->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(frame->DetailsActive());

    // a second operator is admitted read-only
    auto second = std::make_unique<CMainFrame>(&prompter);
    ASSERT_TRUE(second->Create());
    second->ActivateFrame();
    Pump();
    ASSERT_NE(second->Session().ReadOnly(), 0);
    second->Tree()->SelectItem(second->Tree()->Items()->JobIndex(7));
    second->UpdateCommandUI();
    EXPECT_FALSE(second->Action(ids::kDelete)->isEnabled());
    EXPECT_FALSE(second->Action(ids::kDeleteQueue)->isEnabled());
    EXPECT_FALSE(second->Action(ids::kDeactivate)->isEnabled());
    EXPECT_TRUE(second->Action(ids::kReport)->isEnabled());
    EXPECT_TRUE(second->Action(ids::kRefresh)->isEnabled());
    second->close();
}

TEST_F(Details, DisabledCommandsAreRefusedByTheirKeys) {
    Open(); // nothing connected: Refresh is disabled
    ASSERT_FALSE(frame->Action(ids::kRefresh)->isEnabled());
    int refreshes = 0;
    QObject::connect(frame->Action(ids::kRefresh), &QAction::triggered, [&] { ++refreshes; });
    QTest::keyClick(frame.get(), Qt::Key_F5);
    EXPECT_EQ(refreshes, 0);
    frame->Action(ids::kRefresh)->trigger(); // a disabled action ignores trigger() as well
    EXPECT_EQ(refreshes, 0);
}

} // namespace

namespace {

TEST_F(Details, LogTabsShowTheCacheWithTheNewestRowInView) {
    OpenDemo();
    frame->Tree()->SelectItem(JobItem("Ocean_Waves"));
    View()->Tabs()->setCurrentIndex(3);
    const int rows = View()->RowCount();
    ASSERT_GT(rows, 20);
    EXPECT_EQ(View()->RowValue(0), "Initialization");
    EXPECT_NE(View()->RowValue(rows - 1).find("completed by"), std::string::npos);
    const int job = frame->Model().FindJobByName("Ocean_Waves");
    const std::string jobLog = frame->Model().Job(job).logPath;
    EXPECT_EQ(jobLog, frame->Session().Cache().Folder() + "/Ocean_Waves.log");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(jobLog)));
    Pump();
    CPropertyListCtrl* list = View()->List();
    const QRect last = list->visualRect(list->model()->index(rows - 1, 0));
    EXPECT_TRUE(list->viewport()->rect().intersects(last)) << "the newest row is not in view";
    Shot("tabs_job_log");

    // showing it again fetches nothing new and reads the same file
    View()->Tabs()->setCurrentIndex(0);
    View()->Tabs()->setCurrentIndex(3);
    EXPECT_EQ(View()->RowCount(), rows);

    frame->Tree()->SelectItem(ServerItem("Logo_Spin", "delta"));
    View()->Tabs()->setCurrentIndex(2);
    bool failed = false;
    for (int r = 0; r < View()->RowCount(); ++r) {
        failed = failed || View()->RowValue(r) == "Error: Frame 7 of Logo_Spin failed";
        EXPECT_EQ(View()->RowValue(r).find("texture cache"), std::string::npos); // continuation
    }
    EXPECT_TRUE(failed);
    const std::string folder = frame->Session().Cache().Folder();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/192.168.1.13.log")));

    Close(); // the cache goes with the window
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
}

// The window's keys in a job's Log File tab: Ctrl+F opens the log's find bar once the log was
// clicked (from the tree it is still the jobs filter's), a click in the bar keeps the focus
// there, Ctrl+C copies the chosen rows wherever the focus is but for a field's own chosen text,
// and Escape gives the focus back to the tree.
TEST_F(Details, TheWindowsKeysFindAndCopyInALog) {
    OpenDemo();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CServerTree* tree = frame->Tree();
    tree->SelectItem(JobItem("Ocean_Waves"));
    View()->Tabs()->setCurrentIndex(3);
    Pump();
    ASSERT_TRUE(View()->LogShown());
    CPropertyListCtrl* list = View()->List();
    CLogFindBar* bar = View()->FindBar();
    QLineEdit* field = bar->Field();
    auto line = [&](int row) {
        return View()->RowProperty(row).substr(6) + "\t" + View()->RowValue(row) + "\n";
    };
    auto click = [&](QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(w, Qt::LeftButton, modifiers, at);
        Pump();
    };
    auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        click(list->viewport(), list->visualRect(list->model()->index(row, 1)).center(), modifiers);
    };

    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(frame->ToolBar()->FilterBox()->hasFocus());
    EXPECT_FALSE(bar->isVisible());

    const int rows = View()->RowCount();
    clickRow(rows - 2);
    clickRow(rows - 1, Qt::ControlModifier);
    EXPECT_TRUE(tree->hasFocus()); // a click in the list leaves the focus in the tree
    QApplication::clipboard()->clear();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), line(rows - 2) + line(rows - 1));

    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_GE(bar->geometry().top(), list->geometry().bottom()); // under the list
    EXPECT_EQ(bar->geometry().bottom(), View()->rect().bottom());
    QTest::keyClicks(field, "completed by");
    Pump();
    std::vector<int> holding;
    for (int r = 0; r < rows; ++r) {
        if (View()->RowValue(r).find("completed by") != std::string::npos) {
            holding.push_back(r);
        }
    }
    ASSERT_GT(holding.size(), 2u);
    // the current row held it, and stays the current one: the last found
    const int found = list->currentIndex().row();
    EXPECT_EQ(found, holding.back());
    const std::string all = std::to_string(holding.size());
    EXPECT_EQ(bar->CountText().toStdString(), all + " of " + all);
    Shot("log_find_bar");
    const QImage picture = bar->grab().toImage();
    EXPECT_EQ(picture.size(), bar->size());
    EXPECT_GT(picture.height(), field->height());

    // focus elsewhere, then a click back into the field keeps the focus there
    tree->setFocus();
    click(field, field->rect().center());
    EXPECT_TRUE(field->hasFocus());
    // Ctrl+C: the field's chosen text, or with none chosen the current row found
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "completed by");
    field->deselect();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), line(found));
    // Ctrl+F again while typing: the field's text chosen, to be typed over
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "completed by");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(tree->hasFocus());
    EXPECT_EQ(list->geometry().bottom(), View()->rect().bottom()); // the list has it all again
}

} // namespace

namespace {

// A job whose log the manager does not have shows "Not Available"; an empty cache file shows
// an empty list.
TEST_F(FrameFixture, JobLogWithoutAFileIsNotAvailable) {
    ScriptPeer peer;
    ScriptHandshake(peer);
    JobRecord record = MakeJob("quiet", 0);
    record.state = kJobInactive;
    peer.Expect("LIST").Reply(ListReply({})).Expect("LJOB").Reply(LjobReply({{record, {}}}));
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(ManagerInfo{}));
    const auto gprg = BuildGPRG("quiet");
    peer.Expect(Bytes(gprg.begin(), gprg.end())).Reply(AsBytes(JobProgress{}));
    const auto first = BuildGLOG("quiet", 0);
    const auto second = BuildGLOG("quiet", 1);
    peer.Expect(Bytes(first.begin(), first.end())).ReplyInt32(0);
    peer.Expect(Bytes(second.begin(), second.end())).ReplyInt32(0);
    peer.Start();
    WriteIniFor(peer.Port());
    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    CTabCtrlView* view = frame->Details();
    frame->Tree()->SelectItem(frame->Tree()->Items()->JobIndex(0));
    view->Tabs()->setCurrentIndex(3);
    ASSERT_EQ(view->RowCount(), 1);
    EXPECT_EQ(view->RowProperty(0), "Not Available");

    // an empty cache file: held as one line
    std::ofstream(frame->Model().Job(0).logPath).flush();
    view->OnTabSelChange(CTabCtrlView::kTabControlId);
    EXPECT_EQ(view->RowCount(), 0);
    frame->Session().CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace

namespace {

TEST_F(FrameFixture, AQueryThatLosesTheConnectionLeavesNoWaitCursor) {
    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Expect("LIST").Reply(ListReply({})).Expect("LJOB").Reply(LjobReply({}));
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(Bytes(10, 0)).Close();
    peer.Start();
    WriteIniFor(peer.Port());
    Open();
    EXPECT_FALSE(frame->Session().SessionExists());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, " Queue Manager Transport Error   ");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // the failed GMGR is reported in the list before the lost connection is noticed
    ASSERT_EQ(frame->Details()->RowCount(), 1);
    EXPECT_EQ(frame->Details()->RowProperty(0), "None Available");
    EXPECT_EQ(frame->Tree()->Items()->ItemCount(), 0);
    EXPECT_TRUE(frame->Action(ids::kConnect)->isEnabled());
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace

namespace {

// Every item and every tab against a manager that answers in the right shapes with random
// contents: the sanitizers watch that nothing it says is read out of bounds or overflows.
TEST_F(FrameFixture, RandomRepliesAreShownWithoutHarm) {
    size_t itemsSeen = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        GarbagePeer peer(seed);
        WriteIniFor(peer.Port());
        Open();
        ASSERT_TRUE(frame->Session().SessionExists()) << seed;
        CServerTree* tree = frame->Tree();
        QueueTreeModel* items = tree->Items();
        CTabCtrlView* view = frame->Details();
        std::vector<QModelIndex> all = {items->RootIndex()};
        for (int j = 0; j < items->JobCount(); ++j) {
            all.push_back(items->JobIndex(j));
            for (int s = 0; s < items->rowCount(items->JobIndex(j)); ++s) {
                all.push_back(items->ServerIndex(j, s));
            }
        }
        itemsSeen += all.size();
        for (const QModelIndex& item : all) {
            tree->SelectItem(item);
            for (int tab = 0; tab < view->Tabs()->count(); ++tab) {
                view->Tabs()->setCurrentIndex(tab);
                for (int r = 0; r < view->RowCount(); ++r) {
                    (void)view->List()->model()->data(view->List()->model()->index(r, 1),
                                                      Qt::DisplayRole);
                }
            }
        }
        frame->grab(); // paint what is shown
        frame->Action(ids::kRefresh)->trigger();
        EXPECT_TRUE(frame->Session().SessionExists()) << seed;
        Close();
    }
    EXPECT_GT(itemsSeen, 100u); // the farms were not all empty
}

} // namespace

namespace {

TEST_F(Details, RefreshAfterAJobWentAway) {
    OpenDemo();
    CServerTree* tree = frame->Tree();
    tree->expand(JobItem("Titles_Final"));
    tree->expand(JobItem("Crash_Test"));
    tree->SelectItem(JobItem("Crash_Test"));
    // the job is deleted on the manager behind the window's back
    const auto dele = BuildDELE("Crash_Test");
    int32_t answer = 0;
    ASSERT_TRUE(frame->Session().Send(dele.data(), static_cast<int>(dele.size())));
    ASSERT_TRUE(frame->Session().Receive(&answer, 4));
    ASSERT_EQ(answer, 1);

    frame->OnRefresh();
    EXPECT_FALSE(JobItem("Crash_Test").isValid());
    EXPECT_TRUE(tree->isExpanded(JobItem("Titles_Final")));
    // the walk found nothing: the last visible item is selected
    QModelIndex last = Items()->RootIndex();
    for (QModelIndex at = last; at.isValid(); at = tree->indexBelow(at)) {
        last = at;
    }
    EXPECT_EQ(tree->SelectedItem(), last);
}

TEST_F(Details, ExpandAllAndCollapseAll) {
    OpenDemo();
    CServerTree* tree = frame->Tree();
    frame->Action(ids::kExpandAll)->trigger();
    for (int j = 0; j < Items()->JobCount(); ++j) {
        EXPECT_TRUE(tree->isExpanded(Items()->JobIndex(j)));
    }
    frame->Action(ids::kCollapseAll)->trigger();
    EXPECT_TRUE(tree->isExpanded(Items()->RootIndex()));
    for (int j = 0; j < Items()->JobCount(); ++j) {
        EXPECT_FALSE(tree->isExpanded(Items()->JobIndex(j)));
    }
    tree->collapse(Items()->RootIndex());
    frame->OnExpandAll();
    EXPECT_TRUE(tree->isExpanded(Items()->RootIndex()));

    // a collapse that hides the selected server hands the selection to its job, whose tabs
    // then show, for Collapse All ("-") and for one job alike
    const std::string job = Items()->JobItem(0).name;
    const std::string server = Items()->RawText(Items()->ServerIndex(0, 0));
    tree->SelectItem(ServerItem(job, server));
    ASSERT_EQ(frame->SelectedItemKind(), 2);
    QTest::keyClicks(tree, "-");
    EXPECT_EQ(tree->SelectedItem(), JobItem(job));
    EXPECT_EQ(frame->SelectedItemKind(), 1);
    EXPECT_EQ(TabTexts().front(), "Job Summary");
    tree->expand(JobItem(job));
    tree->SelectItem(ServerItem(job, server));
    tree->collapse(JobItem(job));
    EXPECT_EQ(tree->SelectedItem(), JobItem(job));
    EXPECT_EQ(frame->SelectedItemKind(), 1);
}

} // namespace
