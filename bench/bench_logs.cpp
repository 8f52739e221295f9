// Showing a 100,000-line job log: reading the cache file, parsing every line and filling the
// list, against reading the same file raw; and counting its lines held against the same read.
// Each display reads the whole file again, so both must stay a small multiple of the read.

#include "details/log_grammar.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "net/log_cache.h"

#include "timing.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int kLines = 100000;
constexpr int kRounds = 7;

// The file into one buffer of its size, in large reads.
size_t ReadRaw(const std::string& path, std::vector<char>& all) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    size_t at = 0;
    for (size_t n; (n = std::fread(all.data() + at, 1, all.size() - at, f.get())) > 0;) {
        at += n;
    }
    return at;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/job.log";
    {
        std::ofstream out(path, std::ios::binary);
        out << "INI 2026/12/20 10:00:00 Job initialized for alice\n";
        for (int i = 1; i < kLines; ++i) {
            if (i % 50 == 0) {
                out << "ERR 2026/12/20 10:00:00 FR:" << i << " SR:render" << i % 500
                    << " ER:Renderer stopped unexpectedly\n";
            } else {
                out << "PRG 2026/12/20 10:" << (i / 60) % 60 << ":" << i % 60 << " FR:" << i
                    << " TM:" << 20000 + i % 90000 << " SR:render" << i % 500 << " PH:" << i * 7
                    << "\n";
            }
        }
    }

    CTabCtrlView view;
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.show();
    QCoreApplication::processEvents();

    size_t bytes = 0;
    std::vector<char> buffer(16 << 20);
    const double raw = MedianTime(kRounds, [&] { bytes = ReadRaw(path, buffer); });
    // the same file line by line, as any display of it must read it
    const double lines = MedianTime(kRounds, [&] {
        size_t n = 0;
        ReadLogLines(path, [&](std::string_view) { ++n; });
    });
    int rows = 0;
    const double shown = MedianTime(kRounds, [&] {
        view.RemoveAllRows();
        view.List()->Rows()->BeginBatch();
        view.ShowLog(path, JobLogRowInto); // the log tab's own path
        view.List()->Rows()->EndBatch();
        view.List()->scrollToBottom();
        rows = view.RowCount();
    });
    int32_t held = 0;
    const double count = MedianTime(kRounds, [&] { held = CountLogLines(path); });
    if (rows != kLines || held != kLines) {
        std::fprintf(stderr, "rows %d, lines held %d\n", rows, held);
        return 1;
    }
    std::printf("%d lines, %.1f MB: parse and fill %.2f ms, count lines held %.2f ms, read line "
                "by line %.2f ms, raw read %.2f ms\n",
                kLines, static_cast<double>(bytes) / 1e6, shown * 1e3, count * 1e3, lines * 1e3,
                raw * 1e3);
    std::printf("ratio parse+fill/read: %.2f\n", shown / raw);
    std::printf("ratio parse+fill/read lines: %.2f\n", shown / lines);
    std::printf("ratio count/read: %.2f\n", count / raw);
    return 0;
}
