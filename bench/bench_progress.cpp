// The real window over a farm of 5,000 jobs by 200 servers on the simulator, in one run:
//  - one tick of the live updates with the jobs table showing 40 rows: the main thread's time
//    for the tick (the window asks for the rows in view and a small margin, the table shows
//    the answers, and the window repaints what changed) against 40 bare GPRG round trips to
//    the same simulator;
//  - a keystroke in the jobs filter (one letter more, filtering the tree and the table, and
//    the window laid out and painted again) against loading that queue in a bare session.

#include "app/main_frame.h"
#include "app/manager_tool_bar.h"
#include "details/jobs_table_view.h"
#include "details/tab_ctrl_view.h"
#include "res/resource_ids.h"
#include "support/quiet_window.h"
#include "support/sim_process.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"
#include "tree/server_tree.h"

#include "frame_window.h"
#include "timing.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 40;
constexpr int kRounds = 15;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TemporaryWorkingDirectory dir;
    SimProcess sim({"--servers", "200", "--jobs", "5000", "--seed", "7", "--speed", "0"});
    if (!sim.Running()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    TestPrompter prompter;
    CMainFrame frame(&prompter);
    if (!ShowWindowFor(frame, sim.Port(), 1100, 900)) {
        return 1;
    }
    frame.OnConnect();
    if (!frame.Session().SessionExists() || frame.Model().JobCount() != 5000) {
        std::fprintf(stderr, "could not load the farm\n");
        return 1;
    }
    frame.Tree()->SelectItem(frame.Tree()->Items()->RootIndex());
    frame.Details()->Tabs()->setCurrentIndex(CTabCtrlView::kJobsTab);
    QCoreApplication::processEvents();
    // the window's height set so that the table shows exactly 40 rows
    CJobsTableView* table = frame.Details()->JobsTable();
    for (int tries = 0; tries < 20; ++tries) {
        const int shown = static_cast<int>(table->VisibleJobs(0).size());
        if (shown == kRows) {
            break;
        }
        const int rowHeight = std::max(1, table->verticalHeader()->defaultSectionSize());
        frame.resize(frame.width(), frame.height() + (kRows - shown) * rowHeight);
        QCoreApplication::processEvents();
    }
    const std::vector<int> inView = table->VisibleJobs(0);
    if (static_cast<int>(inView.size()) != kRows) {
        std::fprintf(stderr, "the table shows %zu rows, not %d\n", inView.size(), kRows);
        return 1;
    }
    std::vector<std::string> names;
    for (const int job : inView) {
        names.emplace_back(FieldText(frame.Model().Job(job).record.name));
    }

    // the bare client: a session of its own on the same simulator, asking the same jobs
    QueueModel bareModel;
    ManagerSession bare(bareModel);
    bare.SetManagerPort(sim.Port());
    if (bare.Connect("127.0.0.1") != ManagerSession::ConnectResult::Opened) {
        std::fprintf(stderr, "the bare client could not connect\n");
        return 1;
    }

    const double tick = MedianTime(kRounds, [&] {
        frame.Timers().Fire(ids::kProgressTimer);
        QCoreApplication::processEvents(); // what the answers changed is painted
    });
    const double raw = MedianTime(kRounds, [&] {
        for (const std::string& name : names) {
            JobProgress progress{};
            bare.GetJobProgress(name, progress);
        }
    });
    if (!frame.Session().SessionExists() || !bare.SessionExists()) {
        std::fprintf(stderr, "a session was lost\n");
        return 1;
    }

    // a keystroke: "j" and then "jo" (every generated job's name holds "job"), each from none
    QLineEdit* filter = frame.ToolBar()->FilterBox();
    std::vector<double> keystroke;
    for (int round = 0; round < kRounds; ++round) {
        filter->setText("j");
        QCoreApplication::processEvents();
        const auto t0 = std::chrono::steady_clock::now();
        filter->setText(round % 2 == 0 ? "jo" : "job4");
        QCoreApplication::processEvents();
        keystroke.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        filter->clear();
        QCoreApplication::processEvents();
    }
    QuietWindow progress;
    const double load = MedianTime(5, [&] { bare.LoadQueue(progress); });
    if (bareModel.JobCount() != 5000) {
        std::fprintf(stderr, "the bare load failed\n");
        return 1;
    }
    std::printf("5000 jobs x 200 servers, %d rows in view: progress tick %.2f ms, %d bare GPRG "
                "%.2f ms\n",
                kRows, tick * 1e3, kRows, raw * 1e3);
    std::printf("ratio progress poll/visible rows: %.2f\n", tick / raw);
    std::printf("filter keystroke %.2f ms, LoadQueue %.2f ms\n", Median(keystroke) * 1e3,
                load * 1e3);
    std::printf("ratio filter keystroke/load: %.2f\n", Median(keystroke) / load);
    bare.CloseSession();
    frame.close();
    return 0;
}
