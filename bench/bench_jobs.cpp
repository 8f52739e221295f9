// The jobs table over a farm of 5,000 jobs by 200 servers (a million server entries) loaded
// from the real simulator on loopback:
//  - filling the table's rows for the loaded queue (a fresh JobsTableModel, which works out
//    every row from the model and the progress cache) against LoadQueue itself;
//  - sorting the table by Progress, with the progress of every job known (asked from the
//    simulator), against that fill.
// Medians of repeated runs, all in this one run.

#include "control/connection_flow.h"
#include "details/jobs_sort_proxy.h"
#include "details/jobs_table_model.h"
#include "net/job_progress_cache.h"
#include "net/manager_session.h"
#include "support/quiet_window.h"
#include "support/sim_process.h"

#include "timing.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kServers = 200;
constexpr int kJobs = 5000;
constexpr int kRounds = 9;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the rows carry the tree's pictures

    SimProcess sim({"--servers", std::to_string(kServers), "--jobs", std::to_string(kJobs),
                    "--seed", "7", "--speed", "0"});
    if (!sim.Running()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    QueueModel model;
    QuietWindow window;
    window.printMessages = true;
    ManagerSession session(model);
    ConnectionFlow flow(session, window);
    JobProgressCache cache(model);
    session.SetManagerPort(sim.Port());
    session.Connect("127.0.0.1");
    if (!session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the simulator\n");
        return 1;
    }

    std::vector<double> load, fill;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        const int ok = session.LoadQueue(window);
        auto t1 = std::chrono::steady_clock::now();
        if (ok != 1 || model.JobCount() != kJobs ||
            model.Job(0).entries.size() != static_cast<size_t>(kServers)) {
            std::fprintf(stderr, "the load failed\n");
            return 1;
        }
        load.push_back(Seconds(t1 - t0));

        t0 = std::chrono::steady_clock::now();
        const auto table = std::make_unique<JobsTableModel>(model, cache);
        t1 = std::chrono::steady_clock::now();
        if (table->rowCount() != kJobs) {
            std::fprintf(stderr, "the table did not fill\n");
            return 1;
        }
        fill.push_back(Seconds(t1 - t0));
    }

    // every job's progress, as the poller would leave it after asking each in turn
    JobsTableModel table(model, cache);
    for (int j = 0; j < kJobs; ++j) {
        JobProgress progress{};
        if (session.GetJobProgress(table.JobName(j), progress) != 1) {
            std::fprintf(stderr, "GPRG failed for job %d\n", j);
            return 1;
        }
        cache.Set(j, progress);
    }
    // a sort over a spread of values, not a table of ties
    std::set<int> percents;
    for (int j = 0; j < kJobs; ++j) {
        percents.insert(
            table.index(j, jobs_column::kProgress).data(JobsTableModel::kPercentRole).toInt());
    }
    JobsSortProxy proxy;
    proxy.setSourceModel(&table);
    std::vector<double> sort;
    for (int round = 0; round < kRounds; ++round) {
        // from queue order each time, alternately up and down
        proxy.sort(jobs_column::kPosition, Qt::AscendingOrder);
        const Qt::SortOrder order = round % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
        const auto t0 = std::chrono::steady_clock::now();
        proxy.sort(jobs_column::kProgress, order);
        const auto t1 = std::chrono::steady_clock::now();
        sort.push_back(Seconds(t1 - t0));
        const int first = proxy.JobAt(0);
        const int last = proxy.JobAt(kJobs - 1);
        if (table.Compare(jobs_column::kProgress, first, last) *
                (order == Qt::AscendingOrder ? 1 : -1) >
            0) {
            std::fprintf(stderr, "the proxy did not sort\n");
            return 1;
        }
    }
    session.CloseSession();

    const double l = Median(load);
    const double f = Median(fill);
    const double s = Median(sort);
    std::printf("%d jobs x %d servers from the simulator: LoadQueue %.1f ms, table fill %.2f ms, "
                "sort by Progress (%zu different percentages) %.2f ms\n",
                kJobs, kServers, l * 1e3, f * 1e3, percents.size(), s * 1e3);
    std::printf("ratio jobs table fill/load: %.3f\n", f / l);
    std::printf("ratio jobs table sort/fill: %.3f\n", s / f);
    return 0;
}
