// Filling the details list: 100,000 log-sized rows and a job summary, each against building the
// same rows without any widget, in one run. The list is a model/view list, so the ratio is the
// cost of handing rows to the widget on top of making them.

#include "details/formatters.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "details/tab_fills.h"
#include "support/farm_bytes.h"

#include "timing.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 7;

DetailRows LogRows() {
    DetailRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({false,
                        Format("2026/12/20 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60),
                        Format("Frame %d completed by render%03d in %s.", i, i % 500,
                               FormatDuration(static_cast<uint64_t>(i) * 997).c_str())});
    }
    return rows;
}

// What a fill does with its rows: empty the list, add them in one batch.
void Show(CTabCtrlView& view, const DetailRows& rows) {
    view.RemoveAllRows();
    view.List()->Rows()->BeginBatch();
    view.AddRows(rows);
    view.List()->Rows()->EndBatch();
}

std::string Stamp(const SYSTEMTIME& t) {
    return Format("%u/%u/%u", t.wMonth, t.wDay, t.wYear);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CTabCtrlView view;
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.show();
    QCoreApplication::processEvents();

    const double logBuild = MedianTime(kRounds, [] { LogRows(); });
    const double logFill = MedianTime(kRounds, [&] { Show(view, LogRows()); });
    // painting is measured apart: it covers the visible rows only, whatever the list holds
    const double logPaint = MedianTime(kRounds, [&] {
        view.List()->viewport()->update();
        QCoreApplication::processEvents();
    });
    if (view.RowCount() != kRows) {
        std::fprintf(stderr, "the list holds %d rows\n", view.RowCount());
        return 1;
    }

    JobRecord job = MakeJob("Intro_Flythrough", 0);
    job.started = SYSTEMTIME{2026, 12, 0, 20, 10, 0, 0, 0};
    JobProgress progress{};
    progress.framesProcessed = 30;
    progress.progressTime = SYSTEMTIME{2026, 12, 0, 20, 11, 0, 0, 0};
    auto summary = [&] { return JobSummaryRows(job, &progress, progress, Stamp); };
    // one summary is too quick to time alone: a thousand of each
    const double summaryBuild = MedianTime(kRounds, [&] {
        for (int i = 0; i < 1000; ++i) {
            summary();
        }
    });
    const double summaryFill = MedianTime(kRounds, [&] {
        for (int i = 0; i < 1000; ++i) {
            Show(view, summary());
        }
    });

    std::printf(
        "100000 log rows: fill %.2f ms, rows alone %.2f ms (a repaint of the list %.2f ms)\n",
        logFill * 1e3, logBuild * 1e3, logPaint * 1e3);
    std::printf("1000 job summaries: fill %.2f ms, rows alone %.2f ms\n", summaryFill * 1e3,
                summaryBuild * 1e3);
    std::printf("ratio log fill: %.2f\n", logFill / logBuild);
    std::printf("ratio summary fill: %.2f\n", summaryFill / summaryBuild);
    return 0;
}
