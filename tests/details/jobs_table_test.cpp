// The jobs table: its rows over a fixture queue and the progress cache, the notices it follows
// row by row, its sorting, and the view on the offscreen platform (header, rows in sight,
// activation, context menu, the progress bars, the layout kept in the settings file).

#include "details/jobs_table_view.h"
#include "details/system_time_format.h"
#include "net/job_progress_cache.h"
#include "res/icons.h"
#include "support/farm_bytes.h"
#include "support/files.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using namespace jobs_column;

constexpr SYSTEMTIME kMonday{2026, 3, 1, 2, 10, 0, 0, 0};
constexpr SYSTEMTIME kMondayLater{2026, 3, 1, 2, 10, 5, 0, 0};
constexpr SYSTEMTIME kTuesday{2026, 3, 2, 3, 8, 30, 0, 0};

struct TestJob {
    std::string name{};
    uint16_t state = kJobActive;
    // one letter per server r1, r2, ...: i idle, a active, f failed rendering, c failed
    // connection, n not present, x excluded; servers it does not name are excluded too
    std::string servers{};
    int32_t first = 1;
    int32_t last = 33;
    int32_t step = 1;
    std::string submitter{};
    SYSTEMTIME submitted{};
    SYSTEMTIME started{};
    SYSTEMTIME finished{};
};

int32_t StateOf(char letter) {
    switch (letter) {
    case 'i':
        return kAssignedIdle;
    case 'a':
        return kAssignedActive;
    case 'f':
        return kFailedRendering;
    case 'c':
        return kFailedConnection;
    case 'n':
        return kAssignedNotPresent;
    default:
        return kExcludedFromJob;
    }
}

// What LoadQueue does with the model, without the wire.
void Load(QueueModel& m, const std::vector<TestJob>& jobs, int servers = 4) {
    m.BeginLoad();
    for (int s = 1; s <= servers; ++s) {
        m.AppendServer(MakeServer("r" + std::to_string(s), static_cast<uint32_t>(s)));
    }
    for (const TestJob& j : jobs) {
        std::vector<JobServerEntry> entries;
        for (size_t s = 0; s < j.servers.size(); ++s) {
            entries.push_back({static_cast<uint32_t>(s + 1), StateOf(j.servers[s]), 0, 0});
        }
        JobRecord r = MakeJob(j.name, static_cast<int32_t>(entries.size()));
        r.state = j.state;
        r.firstFrame = j.first;
        r.lastFrame = j.last;
        r.everyNth = j.step;
        SetFieldText(r.textArea, j.submitter);
        r.submitterOffset = 0;
        r.outputsOffset = 512;
        r.submitted = j.submitted;
        r.started = j.started;
        r.finished = j.finished;
        m.AddLoadedEntries(m.AppendJob(r), entries);
    }
    m.EndLoad(true);
}

JobProgress Progress(int32_t frames, SYSTEMTIME at = {}) {
    JobProgress p{};
    p.framesProcessed = frames;
    p.progressTime = at;
    return p;
}

// Four jobs, one of each state, two with their progress known.
std::vector<TestJob> Fixture() {
    return {
        {.name = "alpha",
         .servers = "aaif",
         .submitter = "ana",
         .submitted = kMonday,
         .started = kMondayLater},
        {.name = "Beta",
         .servers = "ii",
         .first = 0,
         .last = 99,
         .submitter = "Bo",
         .submitted = kMonday,
         .started = kMonday},
        {.name = "gamma",
         .state = kJobComplete,
         .servers = "xx",
         .submitted = kTuesday,
         .started = kTuesday,
         .finished = kTuesday},
        {.name = "delta", .state = kJobInactive, .servers = "n", .submitter = "carl"},
    };
}

class JobsTable : public ::testing::Test {
  protected:
    void SetUp() override {
        Load(model, Fixture());
        cache.Set(0, Progress(10));
        // 25 frames in 25 minutes: 75 to go
        cache.Set(1, Progress(25, {2026, 3, 1, 2, 10, 25, 0, 0}));
    }
    QString Text(int row, int column) const { return table.index(row, column).data().toString(); }
    int Percent(int row) const {
        return table.index(row, kProgress).data(JobsTableModel::kPercentRole).toInt();
    }

    QueueModel model;
    JobProgressCache cache{model};
    JobsTableModel table{model, cache};
};

TEST_F(JobsTable, EveryColumnOfEveryRow) {
    ASSERT_EQ(table.rowCount(), 4);
    ASSERT_EQ(table.columnCount(), kCount);
    const auto date = [](const SYSTEMTIME& t) {
        return QString::fromStdString(FormatSystemTime(t));
    };
    const std::vector<std::vector<QString>> expected = {
        {"1", "alpha", "Active - 1 of 4 servers failed", "30%", "10/33",
         "3 working, 1 failed, 4 in all", "ana", date(kMonday), date(kMondayLater), "Not Finished",
         "N/A"},
        {"2", "Beta", "Active", "25%", "25/100", "2 working, 0 failed, 2 in all", "Bo",
         date(kMonday), date(kMonday), "Not Finished", "01:15:00"},
        {"3", "gamma", "Complete", "", "", "0 working, 0 failed, 0 in all", "", date(kTuesday),
         date(kTuesday), date(kTuesday), "N/A"},
        {"4", "delta", "Inactive", "", "", "0 working, 0 failed, 1 in all", "carl",
         date(SYSTEMTIME{}), "Not Started", "Not Finished", "N/A"},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < kCount; ++column) {
            EXPECT_EQ(Text(row, column), expected[static_cast<size_t>(row)][column])
                << "row " << row << ", " << JobsTableModel::kColumnNames[column];
        }
    }
    EXPECT_EQ(Percent(0), 30);
    EXPECT_EQ(Percent(2), -1); // nothing known: the bar is not drawn
    EXPECT_EQ(table.JobName(1), "Beta");
    EXPECT_EQ(table.index(0, kJob).data(Qt::ToolTipRole).toString(),
              "Active - 1 of 4 servers failed");
}

// The State words and the icon, as the tree shows it, through the table.
TEST(JobsTableStates, WordsAndIcons) {
    const struct {
        uint16_t state;
        const char* servers;
        const char* words;
        int image;
        int known = 8; // servers r1.. the server table has; the job may name more
    } cases[] = {
        {kJobActive, "aaiiiffx", "Active - 2 of 7 servers failed", 2},
        {kJobActive, "ac", "Active - 1 of 2 servers failed", 2},
        {kJobActive, "ix", "Active", 1},
        {kJobActive, "nx", "Active - no server working", 3},
        {kJobActive, "", "Active - no server working", 3},
        {kJobActive, "aff", "Active", 1, 1}, // servers the table does not know count for nothing
        {kJobInactive, "af", "Inactive", 0},
        {kJobComplete, "a", "Complete", 5},
        {300, "a", "Unknown State", 0},
    };
    for (const auto& c : cases) {
        QueueModel model;
        JobProgressCache cache(model);
        Load(model, {{.name = "shot", .state = c.state, .servers = c.servers}}, c.known);
        const JobsTableModel table(model, cache);
        EXPECT_EQ(table.index(0, kState).data().toString(), c.words) << c.servers;
        const auto icon = qvariant_cast<QPixmap>(table.index(0, kJob).data(Qt::DecorationRole));
        EXPECT_EQ(icon.toImage(), TreeImage(c.image).toImage()) << c.servers;
    }
}

TEST(JobsTableProgress, PercentAndFramesAtTheEdges) {
    const struct {
        int32_t first, last, step;
        std::optional<int32_t> processed;
        const char* percent;
        const char* frames;
        int percentRole;
    } cases[] = {
        {0, 99, 1, 0, "0%", "0/100", 0}, // nothing processed yet
        {0, 99, 1, 100, "100%", "100/100", 100},
        {5, 4, 1, 3, "0%", "3/0", 0}, // a job that wants no frames
        {1, 10, 1, 12, "100%", "12/10", 100},
        {1, 33, 1, std::nullopt, "", "", -1}, // not known yet
    };
    for (const auto& c : cases) {
        QueueModel model;
        JobProgressCache cache(model);
        Load(model, {{.name = "shot", .servers = "a", .first = c.first, .last = c.last}});
        if (c.processed) {
            cache.Set(0, Progress(*c.processed));
        }
        const JobsTableModel table(model, cache);
        EXPECT_EQ(table.index(0, kProgress).data().toString(), c.percent) << c.frames;
        EXPECT_EQ(table.index(0, kFrames).data().toString(), c.frames);
        EXPECT_EQ(table.index(0, kProgress).data(JobsTableModel::kPercentRole).toInt(),
                  c.percentRole);
        // a job that wants an estimate shows none until its progress is known
        EXPECT_EQ(table.index(0, kEstimate).data().toString(), c.processed ? "N/A" : "");
    }
}

// The rows each notice told, as (first row, last row, first column, last column).
struct Told {
    explicit Told(JobsTableModel& t)
        : changed(&t, &QAbstractItemModel::dataChanged), reset(&t, &QAbstractItemModel::modelReset),
          removed(&t, &QAbstractItemModel::rowsRemoved) {}
    std::set<int> Rows() const {
        std::set<int> rows;
        for (const QList<QVariant>& args : changed) {
            const auto top = args[0].value<QModelIndex>();
            const auto bottom = args[1].value<QModelIndex>();
            for (int r = top.row(); r <= bottom.row(); ++r) {
                rows.insert(r);
            }
        }
        return rows;
    }
    void Clear() {
        changed.clear();
        reset.clear();
        removed.clear();
    }
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy removed;
};

TEST_F(JobsTable, NoticesTellOnlyTheRowsThatChanged) {
    Told told(table);

    model.SetJobState(1, kJobInactive);
    EXPECT_EQ(told.Rows(), std::set<int>{1});
    EXPECT_EQ(Text(1, kState), "Inactive");
    EXPECT_EQ(Text(1, kEstimate), "N/A"); // an inactive job wants no estimate
    told.Clear();

    model.SetEntryState(0, 3, kAssignedIdle); // alpha's failed server works again
    EXPECT_EQ(told.Rows(), std::set<int>{0});
    EXPECT_EQ(Text(0, kState), "Active");
    EXPECT_EQ(Text(0, kServers), "4 working, 0 failed, 4 in all");
    told.Clear();

    // a load in which only gamma's entries differ from what the table shows
    std::vector<TestJob> jobs = Fixture();
    jobs[0].servers = "aaii";
    jobs[1].state = kJobInactive;
    jobs[2].servers = "ax";
    Load(model, jobs);
    EXPECT_EQ(told.reset.count(), 0);
    EXPECT_EQ(told.Rows(), std::set<int>{2});
    EXPECT_EQ(Text(2, kServers), "1 working, 0 failed, 1 in all");
    EXPECT_EQ(Text(0, kProgress), "30%"); // the answers stay with their jobs
    told.Clear();

    // a new answer: that row's progress, frames and estimate
    cache.Set(3, Progress(3));
    EXPECT_EQ(told.Rows(), std::set<int>{3});
    for (const QList<QVariant>& args : told.changed) {
        const int from = args[0].value<QModelIndex>().column();
        const int to = args[1].value<QModelIndex>().column();
        EXPECT_TRUE((from == kProgress && to == kFrames) || (from == kEstimate && to == kEstimate))
            << from << "-" << to;
    }
    EXPECT_EQ(Text(3, kFrames), "3/33");
    told.Clear();

    // the same answer again changes nothing
    cache.Set(3, Progress(3));
    EXPECT_TRUE(told.changed.isEmpty());

    model.RemoveJob(0);
    ASSERT_EQ(told.removed.count(), 1);
    EXPECT_EQ(told.removed[0][1].toInt(), 0);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(Text(0, kPosition), "1"); // Beta moved up
    EXPECT_EQ(Text(0, kJob), "Beta");
    EXPECT_EQ(Text(0, kFrames), "25/100");
    EXPECT_EQ(Text(2, kFrames), "3/33");
    told.Clear();

    // a job added: the rows no longer stand where they did
    jobs = Fixture();
    jobs.push_back({.name = "epsilon"});
    Load(model, jobs);
    EXPECT_EQ(told.reset.count(), 1);
    EXPECT_EQ(table.rowCount(), 5);
    EXPECT_EQ(Text(4, kJob), "epsilon");

    model.ClearQueue();
    EXPECT_EQ(table.rowCount(), 0);
}

// The cache and the table both follow the model; whichever hears a load first, each row ends
// with its own job's answer.
TEST(JobsTableOrder, ProgressFollowsJobsThatMoveWhicheverListensFirst) {
    for (bool cacheFirst : {true, false}) {
        QueueModel model;
        JobProgressCache cache(model);
        Load(model, Fixture());
        JobsTableModel table(model, cache);
        if (!cacheFirst) {
            model.RemoveListener(cache);
            model.AddListener(cache);
        }
        cache.Set(0, Progress(10));
        cache.Set(3, Progress(4));
        std::vector<TestJob> moved = Fixture();
        std::swap(moved[0], moved[3]); // delta first, alpha last
        Load(model, moved);
        EXPECT_EQ(table.index(0, kJob).data().toString(), "delta") << cacheFirst;
        EXPECT_EQ(table.index(0, kFrames).data().toString(), "4/33") << cacheFirst;
        EXPECT_EQ(table.index(3, kFrames).data().toString(), "10/33") << cacheFirst;
        EXPECT_EQ(table.index(1, kFrames).data().toString(), "") << cacheFirst;
        // and a removal, which both hear too
        model.RemoveJob(0);
        EXPECT_EQ(table.index(2, kFrames).data().toString(), "10/33") << cacheFirst;
        EXPECT_EQ(table.index(0, kFrames).data().toString(), "") << cacheFirst;
    }
}

// A load that fails while the table shows the queue before it: the rows of that queue are
// kept until the model says it is empty, never read from the half-filled tables.
TEST_F(JobsTable, RowsStayTrueWhileALoadIsUnderWay) {
    model.BeginLoad();
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(Text(3, kJob), "delta");
    model.EndLoad(false);
    EXPECT_EQ(table.rowCount(), 0);
}

// The servers of each job are counted as the load lands it; the rows must say what counting
// every job after the load says, also when the load is a refresh of the same jobs, when a state
// is set during the load, when a job's entries come a second time, and when the table is held
// (its view out of sight) over the load, or from or until its middle.
TEST(JobsTableCounts, CountedDuringTheLoadAsAfterIt) {
    std::mt19937 rng(11);
    QueueModel model;
    JobProgressCache cache{model};
    JobsTableModel table{model, cache};
    for (int round = 0; round < 80; ++round) {
        const int servers = 1 + static_cast<int>(rng() % 5);
        const int jobs = static_cast<int>(rng() % 9);
        const uint32_t twist = rng() % 4;
        // 0 never held, 1 held over the load, 2 held until its middle, 3 held from its middle
        const uint32_t hold = rng() % 4;
        table.SetHeld(hold == 1 || hold == 2);
        model.BeginLoad();
        for (int s = 1; s <= servers; ++s) {
            model.AppendServer(MakeServer("r" + std::to_string(s), static_cast<uint32_t>(s)));
        }
        for (int j = 0; j < jobs; ++j) {
            std::vector<JobServerEntry> entries;
            for (int s = 1; s <= servers + 1; ++s) { // the last id is not in the table
                if (rng() % 3 != 0) {
                    entries.push_back(
                        {static_cast<uint32_t>(s), static_cast<int32_t>(10 + rng() % 8), 0, 0});
                }
            }
            const int job = model.AppendJob(MakeJob("job" + std::to_string(j % 5), 0, j + 1));
            model.AddLoadedEntries(job, entries);
            if (twist == 1 && j == jobs / 2) {
                model.AddLoadedEntries(job,
                                       std::vector<JobServerEntry>{{1, kFailedRendering, 0, 0}});
            }
            if (twist == 2 && j > 0) {
                model.SetEntryState(j - 1, 0, kFailedConnection);
            }
            if (j == jobs / 2 && (hold == 2 || hold == 3)) {
                table.SetHeld(hold == 3);
            }
        }
        model.EndLoad(true);
        if (twist == 3 && jobs > 0) {
            model.SetEntryState(0, 0, kFailedRendering); // after the load, held or not
        }
        if (table.Held()) {
            EXPECT_EQ(table.rowCount(), 0); // nothing worked out while out of sight
            table.SetHeld(false);
        }
        const std::string at = "round " + std::to_string(round);
        ASSERT_EQ(table.rowCount(), jobs) << at;
        for (int j = 0; j < jobs; ++j) {
            EXPECT_EQ(table.index(j, kServers).data().toString().toStdString(),
                      JobServersText(CountJobServers(model, j)))
                << at << " job " << j;
        }
    }
}

std::vector<std::string> Names(const JobsSortProxy& proxy, const JobsTableModel& table) {
    std::vector<std::string> names;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        names.push_back(table.JobName(proxy.JobAt(row)));
    }
    return names;
}

TEST_F(JobsTable, SortsByEveryColumnBothWays) {
    cache.Set(2, Progress(0)); // gamma: known, nothing done
    JobsSortProxy proxy;
    proxy.setSourceModel(&table);
    using Names_ = std::vector<std::string>;
    const struct {
        int column;
        Names_ ascending;
        Names_ descending;
    } cases[] = {
        {kPosition, {"alpha", "Beta", "gamma", "delta"}, {"delta", "gamma", "Beta", "alpha"}},
        {kJob, {"alpha", "Beta", "delta", "gamma"}, {"gamma", "delta", "Beta", "alpha"}},
        // what needs the operator first: failed servers, then by state
        {kState, {"alpha", "Beta", "delta", "gamma"}, {"gamma", "delta", "Beta", "alpha"}},
        // unknown progress first ascending, last descending
        {kProgress, {"delta", "gamma", "Beta", "alpha"}, {"alpha", "Beta", "gamma", "delta"}},
        {kFrames, {"delta", "gamma", "alpha", "Beta"}, {"Beta", "alpha", "gamma", "delta"}},
        {kServers, {"gamma", "delta", "Beta", "alpha"}, {"alpha", "Beta", "delta", "gamma"}},
        {kSubmittedBy, {"gamma", "alpha", "Beta", "delta"}, {"delta", "Beta", "alpha", "gamma"}},
        // ties keep queue order whichever way the column sorts
        {kSubmitted, {"delta", "alpha", "Beta", "gamma"}, {"gamma", "alpha", "Beta", "delta"}},
        {kStarted, {"delta", "Beta", "alpha", "gamma"}, {"gamma", "alpha", "Beta", "delta"}},
        {kFinished, {"alpha", "Beta", "delta", "gamma"}, {"gamma", "alpha", "Beta", "delta"}},
        {kEstimate, {"alpha", "gamma", "delta", "Beta"}, {"Beta", "alpha", "gamma", "delta"}},
    };
    for (const auto& c : cases) {
        proxy.sort(c.column, Qt::AscendingOrder);
        EXPECT_EQ(Names(proxy, table), c.ascending) << JobsTableModel::kColumnNames[c.column];
        proxy.sort(c.column, Qt::DescendingOrder);
        EXPECT_EQ(Names(proxy, table), c.descending) << JobsTableModel::kColumnNames[c.column];
    }
    // sorted by Progress, a new answer moves its row to its place
    proxy.sort(kProgress, Qt::DescendingOrder);
    cache.Set(3, Progress(33));
    EXPECT_EQ(Names(proxy, table), (Names_{"delta", "alpha", "Beta", "gamma"}));
    EXPECT_EQ(proxy.RowOfJob(3), 0);
}

// The view on the offscreen platform, over a queue of many jobs.
class JobsView : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<TestJob> jobs;
        for (int j = 0; j < 200; ++j) {
            jobs.push_back({.name = "job" + std::to_string(1000 + j), .servers = "a"});
        }
        Load(model, jobs);
        view.Attach(model, cache);
        view.resize(900, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint CenterOf(int proxyRow, int column = kJob) const {
        return view.visualRect(view.Proxy()->index(proxyRow, column)).center();
    }

    QueueModel model;
    JobProgressCache cache{model};
    CJobsTableView view;
};

// Out of sight the table leaves a load alone, and shows the queue as it stands once in sight.
TEST_F(JobsView, AHiddenTableCatchesUpWhenShown) {
    view.hide();
    Load(model, {{.name = "one", .servers = "a"}, {.name = "two", .servers = "f"}});
    EXPECT_EQ(view.Proxy()->rowCount(), 0);
    view.show();
    ASSERT_EQ(view.Proxy()->rowCount(), 2);
    EXPECT_EQ(view.Proxy()->index(1, kJob).data().toString(), "two");
    // a table in sight follows the queue as before
    model.SetEntryState(0, 0, kFailedRendering);
    EXPECT_EQ(view.Proxy()->index(0, kServers).data().toString().toStdString(),
              JobServersText(CountJobServers(model, 0)));
}

TEST_F(JobsView, HeaderNamesTheColumns) {
    const QStringList names = {"#",
                               "Job",
                               "State",
                               "Progress",
                               "Frames",
                               "Servers",
                               "Submitted by",
                               "Submitted",
                               "Started",
                               "Finished",
                               "Estimated time to completion"};
    ASSERT_EQ(view.horizontalHeader()->count(), names.size());
    for (int c = 0; c < names.size(); ++c) {
        EXPECT_EQ(view.model()->headerData(c, Qt::Horizontal).toString(), names[c]);
        EXPECT_GE(view.columnWidth(c), view.fontMetrics().horizontalAdvance(names[c])) << c;
    }
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(JobsView, ClickingAHeaderSortsAndAgainReverses) {
    QHeaderView* header = view.horizontalHeader();
    const QPoint job(header->sectionViewportPosition(kJob) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, job);
    EXPECT_EQ(header->sortIndicatorSection(), kJob);
    EXPECT_EQ(view.Proxy()->JobAt(0), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, job);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(view.Proxy()->JobAt(0), 199);
}

TEST_F(JobsView, VisibleJobsAreTheRowsInSightAndAMargin) {
    const int rowHeight = view.rowHeight(0);
    ASSERT_GT(rowHeight, 0);
    const int inSight = (view.viewport()->height() + rowHeight - 1) / rowHeight;

    std::vector<int> jobs = view.VisibleJobs(10);
    ASSERT_EQ(jobs.size(), static_cast<size_t>(inSight + 10)); // no rows above the first
    EXPECT_EQ(jobs.front(), 0);

    // sorted the other way round and scrolled to the middle: the proxy's rows, as jobs
    view.sortByColumn(kPosition, Qt::DescendingOrder);
    view.scrollTo(view.Proxy()->index(100, 0), QAbstractItemView::PositionAtTop);
    jobs = view.VisibleJobs(10);
    ASSERT_EQ(jobs.size(), static_cast<size_t>(inSight + 20));
    EXPECT_EQ(jobs.front(), 199 - 90);
    for (size_t i = 1; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i], jobs[i - 1] - 1);
    }

    view.scrollToBottom();
    jobs = view.VisibleJobs(10);
    EXPECT_EQ(jobs.back(), 0);
    EXPECT_LE(jobs.size(), static_cast<size_t>(inSight + 10));
}

TEST_F(JobsView, ActivationAndContextMenuNameTheJob) {
    std::vector<std::string> activated;
    std::vector<std::pair<std::string, QPoint>> menus;
    view.SetActivateHook([&](const std::string& job) { activated.push_back(job); });
    view.SetContextMenuHook(
        [&](const std::string& job, const QPoint& at) { menus.emplace_back(job, at); });
    view.sortByColumn(kJob, Qt::DescendingOrder); // row 2 shows job1197

    // as a real double-click arrives: a click, then the second press as a double-click
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CenterOf(2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CenterOf(2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, CenterOf(2));
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated.back(), "job1197");

    view.setFocus();
    view.setCurrentIndex(view.Proxy()->index(4, 0));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Enter);
    ASSERT_EQ(activated.size(), 3u);
    EXPECT_EQ(activated[1], "job1195");
    EXPECT_EQ(activated[2], "job1195");

    const QPoint at = CenterOf(6);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].first, "job1193");
    EXPECT_EQ(menus[0].second, view.viewport()->mapToGlobal(at));
    EXPECT_EQ(view.SelectedJob(), 193); // the row the menu is for is selected

    // below the last row: no job, no menu
    view.scrollToBottom();
    QContextMenuEvent nowhere(QContextMenuEvent::Mouse, QPoint(5, view.viewport()->height() + 50),
                              QPoint());
    QApplication::sendEvent(view.viewport(), &nowhere);
    EXPECT_EQ(menus.size(), 1u);
}

// Records the progress bars the delegate asks the style for.
class BarRecorder : public QProxyStyle {
  public:
    mutable std::vector<std::pair<int, QString>> bars;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ProgressBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
                bars.emplace_back(bar->progress, bar->text);
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

TEST_F(JobsView, ProgressIsABarWithItsPercentOnlyWhenKnown) {
    BarRecorder style;
    view.setStyle(&style);
    cache.Set(0, Progress(30, {}));
    cache.Set(1, Progress(0, {}));
    style.bars.clear();
    view.grab();
    std::set<std::pair<int, QString>> bars(style.bars.begin(), style.bars.end());
    EXPECT_EQ(bars, (std::set<std::pair<int, QString>>{{90, "90%"}, {0, "0%"}}));
    view.setStyle(nullptr);
}

TEST_F(JobsView, LayoutRoundTripsThroughTheSettingsFile) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/ovra.ini";
    QHeaderView* header = view.horizontalHeader();
    view.setColumnWidth(kJob, 333);
    view.setColumnWidth(kEstimate, 77);
    header->moveSection(header->visualIndex(kProgress), 0);
    view.sortByColumn(kServers, Qt::DescendingOrder);
    const TableLayout saved = view.SaveLayout();
    EXPECT_EQ(saved.widths[kJob], 333);
    EXPECT_EQ(saved.order.front(), kProgress);
    EXPECT_EQ(saved.sortColumn, kServers);
    EXPECT_TRUE(saved.sortDescending);

    // the header stays as it is when the rows are reset under it
    std::vector<TestJob> more(3, TestJob{.name = "x"});
    Load(model, more);
    EXPECT_EQ(view.SaveLayout(), saved);

    Settings s = ReadAllSettings(path);
    s.jobsTable.layout = saved;
    SaveSettings(path, s);
    CJobsTableView again;
    again.RestoreLayout(ReadAllSettings(path).jobsTable.layout); // before it has columns
    again.Attach(model, cache);
    EXPECT_EQ(again.SaveLayout(), saved);
    EXPECT_EQ(again.Proxy()->sortColumn(), kServers);

    // a hostile file gives a layout the header can take
    WriteWholeFile(path, "[Jobs Table]\nColumn Widths=abc,99999,-1\nColumn Order=3,3,1\n"
                         "Sort Column=77\nSort Order=DESCENDING\n");
    CJobsTableView hostile;
    hostile.Attach(model, cache);
    hostile.RestoreLayout(ReadAllSettings(path).jobsTable.layout);
    const TableLayout got = hostile.SaveLayout();
    EXPECT_EQ(got.widths[kJob], kMaxColumnWidth);
    EXPECT_EQ(got.widths[kFrames], hostile.DefaultColumnWidth(kFrames)); // not in the file
    for (int w : got.widths) {
        EXPECT_GE(w, kMinColumnWidth);
        EXPECT_LE(w, kMaxColumnWidth);
    }
    for (int c = 0; c < kCount; ++c) {
        EXPECT_EQ(got.order[static_cast<size_t>(c)], c);
    }
    EXPECT_EQ(got.sortColumn, kPosition); // the order stays as the file says it
    EXPECT_TRUE(got.sortDescending);
}

} // namespace
