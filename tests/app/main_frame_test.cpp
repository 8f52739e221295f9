// The main window as an operator meets it, headless: start-up from a settings file or none,
// the settings written at exit, connecting to a real manager, the tree it shows, the manager
// box's keys and the tool bar's Activate/Deactivate button.

#include "app/about_dlg.h"
#include "app/clock_status_bar.h"
#include "app/manager_tool_bar.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "res/resource_ids.h"
#include "support/farm_bytes.h"
#include "support/frame_fixture.h"
#include "support/operator_client.h"
#include "support/script_peer.h"
#include "support/sim_process.h"
#include "tree/server_tree.h"

#include <QElapsedTimer>
#include <QImage>

#include "proto/requests.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>

namespace {

using MainFrame = FrameFixture;

// The tree as text: one line per item, indented by level, with its image.
std::vector<std::string> TreeLines(CServerTree* tree) {
    std::vector<std::string> lines;
    QueueTreeModel* items = tree->Items();
    auto line = [&](const QModelIndex& i, int depth) {
        lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + items->RawText(i) +
                        " #" + std::to_string(items->data(i, kImageRole).toInt()));
    };
    const QModelIndex root = items->RootIndex();
    if (!root.isValid()) {
        return lines;
    }
    line(root, 0);
    for (int j = 0; j < items->JobCount(); ++j) {
        line(items->JobIndex(j), 1);
        for (int s = 0; s < items->rowCount(items->JobIndex(j)); ++s) {
            line(items->ServerIndex(j, s), 2);
        }
    }
    return lines;
}

TEST_F(MainFrame, StartsWithDefaultsWithoutASettingsFile) {
    Open();
    EXPECT_EQ(frame->windowTitle(), "Ovra Queue Manager");
    EXPECT_TRUE(frame->ToolBarShown());
    EXPECT_TRUE(frame->StatusBarShown());
    EXPECT_TRUE(frame->Action(ids::kToolBar)->isChecked());
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 240);
    EXPECT_EQ(frame->Session().ManagerPort(), 1710);
    EXPECT_EQ(frame->Timers().Period(ids::kAutoRefreshTimer), 60000);
    EXPECT_FALSE(frame->Tree()->Timers().IsRunning(ids::kDragScrollTimer)); // no drag yet
    EXPECT_EQ(frame->StatusBar()->Timers().Period(ids::kClockTimer), 1000);
    EXPECT_TRUE(frame->ToolBar()->ManagerText().empty());
    EXPECT_FALSE(frame->Action(ids::kConnect)->isEnabled());
    EXPECT_FALSE(frame->Action(ids::kRefresh)->isEnabled());
    EXPECT_FALSE(frame->Session().SessionExists()); // no automatic connection
    EXPECT_TRUE(frame->ToolBar()->ManagerBox()->hasFocus() ||
                QApplication::focusWidget() == frame->ToolBar()->ManagerBox()->lineEdit());
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "Ready");
    // before any fill the headers share the shown pane's width a third and two thirds
    CPropertyListCtrl* list = frame->Details()->List();
    const int w = list->viewport()->width();
    EXPECT_GT(w, 200);
    EXPECT_EQ(list->columnWidth(0), w / 3);
    EXPECT_EQ(list->columnWidth(1), w - w / 3);
    EXPECT_TRUE(prompter.asked.empty());
}

// Without a placement in the file the window opens in the middle of the free area and fits
// it, on a screen smaller than the size the window would like (as a scaled desktop is).
TEST_F(MainFrame, TheFirstWindowFitsTheScreen) {
    Open();
    const QRect free = frame->screen()->availableGeometry();
    const QRect got = frame->frameGeometry();
    EXPECT_TRUE(free.contains(got))
        << got.width() << "x" << got.height() << " on " << free.width() << "x" << free.height();
    EXPECT_LE(std::abs(got.center().x() - free.center().x()), 1);
    EXPECT_GE(frame->width(), std::min(960, free.width() * 9 / 10));
}

// A timer given a period never fires before it is up: the refresh five seconds after a
// deletion must not come at four and three quarters.
TEST(WindowTimersTest, NoTickComesEarly) {
    QObject owner;
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    WindowTimers timers(&owner, [&](int) { ticks.push_back(clock.elapsed()); });
    constexpr int kPeriod = 300;
    clock.start();
    timers.SetTimer(7, kPeriod);
    while (ticks.size() < 4 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_GE(ticks[k], static_cast<qint64>(k + 1) * kPeriod) << "tick " << k;
    }
}

TEST_F(MainFrame, WritesTheSettingsFileAtExit) {
    Open();
    frame->setGeometry(100, 50, 700, 550);
    Close();
    const std::string ini = ReadIni();
    // the Parts' sections byte for byte, then the jobs table's, whose widths come from the font,
    // the notifications' and the reconnecting's
    const std::string parts =
        "[Vantar]\nVersion=250\n\n[Defaults]\nRect=0100 0050 0800 0600\n"
        "Tool Bar=YES\nStatus Bar=YES\nSplit Bar=240\nMinimize=NO\nMaximize=NO\n"
        "Target Position=AFTER\nAuto Connect=YES\nAuto Refresh=YES\n"
        "Confirm Activation=YES\nConfirm Deletion=YES\nRefresh Rate=1\n\n"
        "[Manager List]\nLast Connection=\n\n[Connection]\nManager Port=1710\n";
    ASSERT_EQ(ini.substr(0, parts.size()), parts);
    const std::regex jobsTable("\n\\[Jobs Table\\]\nColumn Widths=(\\d+,){10}\\d+\n"
                               "Column Order=0,1,2,3,4,5,6,7,8,9,10\nSort Column=0\n"
                               "Sort Order=ASCENDING\nLast Tab=NO\nProgress Refresh=5\n"
                               "\n\\[Notifications\\]\nJob Completed=YES\nServer Failed=YES\n"
                               "Connection Lost=YES\n"
                               "\n\\[Lost Connection\\]\nReconnect Automatically=YES\n");
    EXPECT_TRUE(std::regex_match(ini.substr(parts.size()), jobsTable)) << ini;
}

TEST_F(MainFrame, ADamagedPlacementStillOpensOnTheDesktop) {
    for (const char* rect : {"-99999999999999999999", "0000 0000 99999 99999"}) {
        WriteIni(std::string("[Defaults]\nRect=") + rect + "\nMinimize=NO\nMaximize=NO\n");
        Open();
        const QRect free = frame->screen()->availableGeometry();
        // the platform may add its frame around the rectangle asked for
        const QRect got = frame->normalGeometry();
        EXPECT_LE(got.width(), free.width()) << rect;
        EXPECT_LE(got.height(), free.height()) << rect;
        EXPECT_TRUE(free.adjusted(0, 0, 8, 8).contains(got)) << rect;
        EXPECT_GE(frame->width(), 400) << rect;
        Close();
    }
}

TEST_F(MainFrame, PlacementAndBarsComeBackFromTheFile) {
    WriteIni("[Defaults]\nRect=0100 0050 0800 0600\nMinimize=NO\nMaximize=YES\nTool Bar=no\n"
             "Split Bar=180\nAuto Refresh=NO\n[Manager List]\nManager1=farm-b\nManager2=farm-a\n"
             "Manager3=FARM-A\n");
    Open();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->normalGeometry(), QRect(100, 50, 700, 550));
    EXPECT_FALSE(frame->ToolBarShown());
    EXPECT_FALSE(frame->Action(ids::kToolBar)->isChecked());
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 180);
    EXPECT_FALSE(frame->Timers().IsRunning(ids::kAutoRefreshTimer));
    // FARM-A begins with farm-a in any case, so it is skipped; the first entry is selected
    EXPECT_EQ(frame->ToolBar()->ManagerList(), (std::vector<std::string>{"farm-a", "farm-b"}));
    EXPECT_EQ(frame->ToolBar()->ManagerText(), "farm-a");
    EXPECT_FALSE(frame->Action(ids::kConnect)->isEnabled());
    Close();
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Rect=0100 0050 0800 0600"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Minimize=NO\nMaximize=YES"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Tool Bar=NO"), std::string::npos);
    EXPECT_NE(ini.find("Manager3=FARM-A"), std::string::npos); // not rewritten, not deleted
}

TEST_F(MainFrame, AutoConnectLoadsTheDemoFarm) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    ASSERT_TRUE(demo.Running());
    WriteIniFor(demo.Port());
    Open();
    ASSERT_TRUE(frame->Session().SessionExists())
        << (prompter.asked.empty() ? "" : prompter.asked[0].text);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_EQ(frame->SelectedItemKind(), 0);
    EXPECT_FALSE(frame->Action(ids::kConnect)->isEnabled());
    EXPECT_TRUE(frame->Action(ids::kRefresh)->isEnabled());
    EXPECT_EQ(frame->ToolBar()->ManagerList(), (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_EQ(frame->StatusBar()->MessagePane()->text(), "Ready");
    EXPECT_EQ(frame->StatusBar()->Progress(), nullptr);

    const auto lines = TreeLines(frame->Tree());
    ASSERT_EQ(lines.size(), 1u + 10 * 9);
    EXPECT_EQ(lines[0], "Render Queue #11");
    EXPECT_TRUE(frame->Tree()->isExpanded(frame->Tree()->Items()->RootIndex()));
    // Logo_Spin is active with delta failed: red pyramid; its servers in name order
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 19),
              (std::vector<std::string>{"  Logo_Spin #2", "    Alpha #7", "    bravo #7",
                                        "    Charlie #7", "    delta #9", "    Echo #10",
                                        "    foxtrot #7", "    Golf #7", "    hotel #7"}));
    // the complete, the inactive and the failing job
    const QueueTreeModel* items = frame->Tree()->Items();
    EXPECT_EQ(items->JobItem(5).image, 5);
    EXPECT_EQ(items->JobItem(7).image, 0);
    EXPECT_EQ(items->ServerRows(5)[0].Image(), 7u);
    // handles land in the model
    EXPECT_EQ(frame->Model().FindJobByTreeItem(items->JobItem(3).handle), 3);
    EXPECT_EQ(frame->Model().Job(1).EntryItem(0), items->HandleOf(items->ServerIndex(1, 0)));
    EXPECT_EQ(frame->Model().Job(1).EntryItem(3), items->HandleOf(items->ServerIndex(1, 3)));

    // for a look at the window: OVRA_SCREENSHOT_DIR=/some/dir runs of this test leave a PNG
    if (const char* shots = std::getenv("OVRA_SCREENSHOT_DIR")) {
        frame->resize(900, 600);
        frame->Tree()->expand(items->JobIndex(1));
        frame->Tree()->SelectItem(items->ServerIndex(1, 3));
        Pump();
        frame->grab().save(QString(shots) + "/main_window.png");
    }
}

TEST_F(MainFrame, ReadOnlySecondClientAndTheTitle) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    WriteIniFor(demo.Port());
    OperatorClient first(demo.Port()); // holds the manager's one read-write grant
    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, "Multiple Manager Connection");
    EXPECT_EQ(prompter.asked[0].text, "Operating in \"Read Only\" mode.");
    EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Warning);
    EXPECT_EQ(frame->windowTitle(), "Ovra Queue Manager - Read Only");
    frame->Action(ids::kConnect)->setEnabled(true);
    frame->Action(ids::kConnect)->trigger();
    EXPECT_EQ(frame->windowTitle(), "Ovra Queue Manager - Read Only");
    EXPECT_EQ(frame->Model().JobCount(), 10);
}

TEST_F(MainFrame, RefusedAndDeadManagersAreReported) {
    SimProcess refusing({"--scenario", "demo", "--refuse"});
    WriteIniFor(refusing.Port(), "[Defaults]\nAuto Connect=NO\n");
    Open();
    EXPECT_TRUE(frame->Action(ids::kConnect)->isEnabled()); // a last connection is shown
    EXPECT_FALSE(frame->Session().SessionExists());
    QTest::keyClick(frame->ToolBar()->ManagerBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, "Connecting to Manager");
    EXPECT_EQ(prompter.asked[0].text, "Connection Refused");

    frame->Session().SetManagerPort(DeadPort());
    frame->Action(ids::kConnect)->trigger();
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].caption, " Queue Manager Transport Error   ");
    EXPECT_EQ(prompter.asked[1].icon, MessageIcon::Error);
    EXPECT_NE(prompter.asked[1].text.find("Connection refused"), std::string::npos);
    EXPECT_FALSE(frame->Session().SessionExists());
    EXPECT_TRUE(frame->Tree()->Items()->ItemCount() == 0);
    EXPECT_TRUE(frame->Action(ids::kConnect)->isEnabled());

    frame->ToolBar()->ManagerBox()->setEditText(QString(256, 'm')); // a name that resolves nowhere
    frame->Action(ids::kConnect)->trigger();
    ASSERT_EQ(prompter.asked.size(), 3u);
    EXPECT_NE(prompter.asked[2].text.find("Cannot find the manager"), std::string::npos);

    frame->ToolBar()->ManagerBox()->setEditText("   ");
    frame->Action(ids::kConnect)->trigger();
    EXPECT_EQ(prompter.asked.back().caption, "Missing Service Manager Name");
}

TEST_F(MainFrame, ManagerBoxKeys) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    WriteIniFor(demo.Port());
    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    QLineEdit* edit = frame->ToolBar()->ManagerBox()->lineEdit();
    edit->setFocus();
    CServerTree* tree = frame->Tree();
    const QModelIndex job = tree->Items()->JobIndex(0);
    // in the box's edit field "+" and "-" are typed (host names have hyphens); everywhere
    // else in the window they are Expand and Collapse All
    QTest::keyClicks(tree, "+");
    EXPECT_TRUE(tree->isExpanded(job));
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, "render-mgr-01+");
    EXPECT_EQ(edit->text(), "render-mgr-01+");
    EXPECT_TRUE(tree->isExpanded(job));
    QTest::keyClicks(frame->Details()->List(), "-");
    EXPECT_FALSE(tree->isExpanded(job));
    edit->setText("127.0.0.1");

    // typing another name offers Connect; the same name withdraws it
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(frame->Action(ids::kConnect)->isEnabled());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(frame->Action(ids::kConnect)->isEnabled());

    QTest::keyClick(edit, Qt::Key_Down); // drops the list
    EXPECT_TRUE(frame->ToolBar()->ManagerBox()->view()->isVisible());
    frame->ToolBar()->ManagerBox()->hidePopup();

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(tree->hasFocus());

    // Enter reconnects although Connect is disabled
    frame->Model().ClearQueue();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(frame->Session().SessionExists());
    EXPECT_EQ(frame->Model().JobCount(), 10); // loaded again
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(MainFrame, ToolBarButtonFollowsTheSelection) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    WriteIniFor(demo.Port());
    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    CServerTree* tree = frame->Tree();
    QueueTreeModel* items = tree->Items();
    CManagerToolBar* bar = frame->ToolBar();
    auto select = [&](const QModelIndex& i) {
        tree->SelectItem(i);
        return bar->SlotCommand(CManagerToolBar::kActivateSlot);
    };
    auto job = [&](const std::string& name) {
        for (int j = 0; j < items->JobCount(); ++j) {
            if (items->JobItem(j).name == name) {
                return j;
            }
        }
        return -1;
    };
    auto server = [&](int j, const std::string& name) {
        for (int s = 0; s < items->rowCount(items->JobIndex(j)); ++s) {
            if (items->RawText(items->ServerIndex(j, s)) == name) {
                return items->ServerIndex(j, s);
            }
        }
        return QModelIndex();
    };
    EXPECT_EQ(bar->SlotCommand(2), ids::kConnect);
    EXPECT_EQ(select(items->JobIndex(job("Sunset_Pan"))), ids::kActivate); // inactive
    EXPECT_EQ(frame->SelectedItemKind(), 1);
    EXPECT_EQ(select(items->JobIndex(job("Titles_Final"))), ids::kActivate); // complete: as it was
    EXPECT_EQ(select(items->JobIndex(job("Intro_Flythrough"))), ids::kDeactivate);
    EXPECT_EQ(select(server(job("Logo_Spin"), "delta")), ids::kActivate); // failed
    EXPECT_EQ(frame->SelectedItemKind(), 2);
    EXPECT_EQ(select(server(job("Logo_Spin"), "Alpha")), ids::kDeactivate); // another job's
    EXPECT_EQ(select(items->RootIndex()), ids::kDeactivate);                // root: as it was
    EXPECT_EQ(frame->SelectedItemKind(), 0);

    // Delete with the tree focused reaches OnDelete, which asks nothing yet
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_TRUE(prompter.asked.empty());
}

} // namespace

namespace {

TEST(ClockText, TimeAndDate) {
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = 21;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(ClockText(t, true), "09:05:07 PM");
    EXPECT_EQ(ClockText(t, false), "03/14/1999");
}

TEST_F(MainFrame, ClockPaneFlipsOnAClickAndTheMessagePaneDoesNot) {
    Open();
    CClockStatusBar* bar = frame->StatusBar();
    ASSERT_TRUE(bar->ClockShowsTime());
    const QPoint clock = bar->ClockPane()->geometry().center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, clock);
    EXPECT_FALSE(bar->ClockShowsTime());
    EXPECT_EQ(bar->ClockPaneText().count('/'), 2); // a date
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->MessagePane()->geometry().center());
    EXPECT_FALSE(bar->ClockShowsTime());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, clock);
    EXPECT_TRUE(bar->ClockShowsTime());
}

// Counts the paints of the widgets it watches, and the status bar's requests for a new layout.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched->objectName().toStdString()];
        } else if (event->type() == QEvent::LayoutRequest) {
            ++layoutRequests;
        }
        return false;
    }
    std::map<std::string, int> paints;
    int layoutRequests = 0;
};

// The clock ticks every second of the window's life: a tick repaints the clock pane and nothing
// else, at once and only when its text changed, and never lays the status bar out again.
TEST_F(MainFrame, AClockTickRepaintsTheClockPaneAlone) {
    Open();
    CClockStatusBar* bar = frame->StatusBar();
    std::tm start{};
    start.tm_year = 99;
    start.tm_mon = 2;
    start.tm_mday = 14;
    start.tm_hour = 21;
    start.tm_min = 5;
    start.tm_sec = 7;
    start.tm_isdst = -1;
    std::time_t now = std::mktime(&start);
    bar->SetTimeSource([&] { return now; });
    bar->Timers().Fire(ids::kClockTimer);
    Pump();
    ASSERT_EQ(bar->ClockPaneText(), "09:05:07 PM");
    const QRect pane = bar->ClockPane()->geometry();

    PaintCounter counter;
    bar->installEventFilter(&counter);
    int child = 0;
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        if (w != bar->ClockPane()) {
            w->setObjectName(QString("pane %1").arg(child++));
        }
        w->installEventFilter(&counter);
    }
    bar->ClockPane()->setObjectName("clock");
    for (int tick = 1; tick <= 3; ++tick) {
        ++now;
        bar->Timers().Fire(ids::kClockTimer);
        // painted within the tick: nothing is posted to wake the event loop once more
        EXPECT_EQ(counter.paints["clock"], tick);
        Pump();
    }
    EXPECT_EQ(bar->ClockPaneText(), "09:05:10 PM");
    EXPECT_EQ(counter.paints, (std::map<std::string, int>{{"clock", 3}}));
    EXPECT_EQ(counter.layoutRequests, 0);
    EXPECT_EQ(bar->ClockPane()->geometry(), pane);

    bar->Timers().Fire(ids::kClockTimer); // the same second: nothing new to show
    Pump();
    EXPECT_EQ(counter.paints, (std::map<std::string, int>{{"clock", 3}}));
}

TEST_F(MainFrame, ProgressBarSitsBesideTheTextWhileLoading) {
    Open();
    CClockStatusBar* bar = frame->StatusBar();
    bar->Start("Loading Manager:");
    ASSERT_NE(bar->Progress(), nullptr);
    EXPECT_TRUE(bar->Progress()->isVisible());
    const int text = QFontMetrics(bar->MessagePane()->font()).horizontalAdvance("Loading Manager:");
    EXPECT_EQ(bar->Progress()->geometry().left(), text + 10);
    bar->SetRange(3);
    bar->SetPosition(3); // just after the start's paint: held, as steps are between paints
    EXPECT_EQ(bar->Progress()->value(), 0);
    bar->ShowHeldPosition(); // what a wait for the manager does first
    EXPECT_EQ(bar->Progress()->value(), 3);
    bar->Done("Ready");
    EXPECT_EQ(bar->Progress(), nullptr);
    EXPECT_EQ(bar->MessagePane()->text(), "Ready");
}

// Manager names are bytes: one that is not UTF-8 is shown, sent and written back as it was.
TEST_F(MainFrame, ManagerNamesKeepTheirBytes) {
    const std::string latin1 = "B\xfcro"; // "Büro" in Latin-1
    WriteIni("[Defaults]\nAuto Connect=NO\n[Manager List]\nManager1=alpha\nManager2=" + latin1 +
             "\nLast Connection=" + latin1 + "\n");
    Open();
    EXPECT_EQ(frame->ToolBar()->ManagerBox()->currentText(), QString("B\u00fcro"));
    EXPECT_EQ(frame->ToolBar()->ManagerText(), latin1);
    EXPECT_EQ(frame->ToolBar()->ManagerList(), (std::vector<std::string>{"alpha", latin1}));
    frame->OnConnect(); // no such host: the name that was looked up is in the descriptor
    EXPECT_EQ(std::string(frame->Session().Connection().host), latin1);
    Close();
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Manager2=" + latin1 + "\n"), std::string::npos) << ini;
}

// The tool bar's groups stand apart by two separators each, and the tree draws the lines
// that join a job's servers.
TEST_F(MainFrame, ToolBarGapsAndTreeLines) {
    OpenDemo();
    std::string layout;
    for (QAction* a : frame->ToolBar()->actions()) {
        layout += a->isSeparator() ? "|" : a->data().toInt() != 0 ? "b" : "w";
    }
    EXPECT_EQ(layout, "ww|b||bb||b||b"); // the manager box and the jobs filter, then the buttons

    CServerTree* tree = frame->Tree();
    tree->expand(tree->Items()->JobIndex(0));
    Pump();
    const QImage picture = tree->viewport()->grab().toImage();
    // the vertical line down the job's servers, in the column left of their icons
    const QRect second = tree->visualRect(tree->Items()->ServerIndex(0, 1));
    const int x = second.left() - tree->indentation() + tree->indentation() / 2;
    int grey = 0;
    for (int y = second.top(); y <= second.bottom(); ++y) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = picture.pixelColor(x + dx, y);
            grey += (c.red() == c.green() && c.green() == c.blue() && c.red() < 200) ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 3);
}

TEST_F(MainFrame, NamesThatAreNotUtf8ShowAndKeepTheirBytes) {
    ScriptPeer peer;
    ScriptHandshake(peer);
    const std::string server = "Ren\xe9"; // Latin-1
    const std::string job = "Sc\xe8ne 2"; // Latin-1
    peer.Expect("LIST").Reply(ListReply({MakeServer(server, 7)}));
    JobRecord record = MakeJob(job, 0);
    record.state = kJobInactive;
    peer.Expect("LJOB").Reply(LjobReply({{record, {{7, kFailedRendering, 0, 0}}}}));
    // the root is selected after the load: the manager tab asks for the manager's status
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(ManagerInfo{}));
    peer.Start();
    WriteIniFor(peer.Port());
    Open();
    ASSERT_TRUE(frame->Session().SessionExists());
    QueueTreeModel* items = frame->Tree()->Items();
    ASSERT_EQ(items->JobCount(), 1);
    EXPECT_EQ(items->data(items->JobIndex(0), Qt::DisplayRole).toString(), QString("Sc\u00e8ne 2"));
    EXPECT_EQ(items->data(items->ServerIndex(0, 0), Qt::DisplayRole).toString(),
              QString("Ren\u00e9"));
    EXPECT_EQ(items->RawText(items->JobIndex(0)), job);
    // the look-ups behind the tool bar button go by the bytes
    frame->Tree()->SelectItem(items->ServerIndex(0, 0));
    EXPECT_EQ(frame->ToolBar()->SlotCommand(CManagerToolBar::kActivateSlot), ids::kActivate);
    EXPECT_TRUE(frame->Action(ids::kDeactivate)->isEnabled()); // a failed server can be reset
    frame->Session().CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(MainFrame, MinimisedFromMaximisedIsWrittenAsBoth) {
    WriteIni("[Defaults]\nRect=0100 0050 0800 0600\nMinimize=YES\nMaximize=YES\n");
    Open();
    EXPECT_TRUE(frame->isMinimized());
    Close();
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Minimize=YES\nMaximize=YES"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Rect=0100 0050 0800 0600"), std::string::npos) << ini;
}

} // namespace

namespace {

TEST_F(MainFrame, SplitMovesTheDividerWithTheKeyboardAndBarsToggle) {
    Open();
    frame->Action(ids::kSplit)->trigger();
    QTest::keyClick(frame->Tree(), Qt::Key_Right);
    QTest::keyClick(frame->Tree(), Qt::Key_Right);
    QTest::keyClick(frame->Tree(), Qt::Key_Return);
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 256);
    QTest::keyClick(frame->Tree(), Qt::Key_Right); // split mode is over
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 256);
    // Escape puts the widths from before the command back; other keys do nothing meanwhile
    frame->Action(ids::kSplit)->trigger();
    QTest::keyClick(frame->Tree(), Qt::Key_Left);
    QTest::keyClick(frame->Tree(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 247);
    QTest::keyClicks(frame->Tree(), "+x");
    EXPECT_FALSE(frame->Tree()->isExpanded(frame->Tree()->Items()->RootIndex()));
    QTest::keyClick(frame->Tree(), Qt::Key_Escape);
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 256);

    frame->Action(ids::kStatusBar)->trigger();
    EXPECT_FALSE(frame->StatusBarShown());
    EXPECT_FALSE(frame->Action(ids::kStatusBar)->isChecked());
    frame->Action(ids::kToolBar)->trigger();
    Close();
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Tool Bar=NO\nStatus Bar=NO\nSplit Bar=256\n"), std::string::npos) << ini;
}

} // namespace

namespace {

TEST(AboutBox, CaptionLinesAndOk) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Ovra Queue Manager");
    QStringList lines;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        lines << label->text();
    }
    EXPECT_TRUE(lines.contains("Network Renderer Queue Manager"));
    EXPECT_TRUE(lines.contains("Release 2.0"));
    EXPECT_EQ(lines.size(), 4);
    // no line is cut: each label is as wide and as high as its text needs, inside the box
    const QFontMetrics metrics(about.font());
    for (QLabel* label : about.findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()))
            << label->text().toStdString();
        EXPECT_GE(label->height(), metrics.height()) << label->text().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), about.size()).contains(label->geometry()));
    }
    auto* ok = about.findChild<QPushButton*>("control1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    about.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace
