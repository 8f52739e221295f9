// Finding in a log: the log tab's find bar searches the rows through the log's index, reading
// the cache file in large pieces and parsing only the rows whose lines could show the text, so
// finding a word in a million-line log costs about one read of the file.
//
// A million job log lines with one word, "overheated", in the last of them: the log shown as
// the tab shows it (indexed once), then the word found afresh by the list's model, as the find
// bar asks it, in its slices between the window's events until it is done, against a raw read
// of the same cache file. For the record, the dearest first keystroke (one letter, found in
// nearly every row, so nearly every row is parsed) and the keystroke after it (two letters,
// narrowed among the rows the first found), with the longest slice the window waited on.

#include "details/log_grammar.h"
#include "details/log_row_model.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"

#include "timing.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 1000000;
constexpr int kRounds = 5;

// Job log lines as a render farm writes them: mostly PRG, an ERR now and then; the word looked
// for stands only in the last line.
void MakeLog(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "INI 2026/12/20 10:00:00 Job initialized for alice\n";
    for (int i = 1; i < kLines - 1; ++i) {
        if (i % 50 == 0) {
            out << "ERR 2026/12/20 10:00:00 FR:" << i << " SR:render" << i % 500
                << " ER:Renderer stopped unexpectedly\n";
        } else {
            out << "PRG 2026/12/20 10:" << (i / 60) % 60 << ":" << i % 60 << " FR:" << i
                << " TM:" << 20000 + i % 90000 << " SR:render" << i % 500 << " PH:" << i * 7
                << "\n";
        }
    }
    out << "ERR 2026/12/20 11:00:00 FR:" << kLines << " SR:render0 ER:GPU Overheated\n";
}

// The file into one buffer of its size, in large reads.
size_t ReadRaw(const std::string& path, std::vector<char>& all) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    size_t at = 0;
    for (size_t n; (n = std::fread(all.data() + at, 1, all.size() - at, f.get())) > 0;) {
        at += n;
    }
    return at;
}

// The find bar's search: the model's first slice, then the event loop runs the others.
double FindTimed(LogRowModel& log, const char* text, double& longestSlice) {
    double last = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto sliceStart = t0;
    log.onSearched = [&] {
        const auto now = std::chrono::steady_clock::now();
        longestSlice = std::max(longestSlice, Seconds(now - sliceStart));
        last = Seconds(now - t0);
    };
    log.Find(text);
    while (log.Searching()) {
        sliceStart = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
    }
    log.onSearched = nullptr;
    return last;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const std::string path = tmp.path().toStdString() + "/find.log";
    MakeLog(path);

    CTabCtrlView view;
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.show();
    QCoreApplication::processEvents();
    view.ShowLog(path, kJobLogGrammar);
    view.List()->scrollToBottom();
    QCoreApplication::processEvents();
    if (view.RowCount() != kLines) {
        std::fprintf(stderr, "%d rows shown\n", view.RowCount());
        return 1;
    }
    LogRowModel& log = *view.List()->Log();

    std::vector<char> buffer(static_cast<size_t>(kLines) * 80 + (1 << 20));
    size_t bytes = 0;
    double longest = 0;
    std::vector<double> finds, raws;
    // taking turns, so neither finds the file fresher in the page cache than the other
    for (int i = 0; i < kRounds; ++i) {
        log.Find({}); // the same text again would find nothing new
        finds.push_back(FindTimed(log, "overheated", longest));
        if (log.Found() != std::vector<int>{kLines - 1}) {
            std::fprintf(stderr, "find: %zu rows found\n", log.Found().size());
            return 1;
        }
        const auto t0 = std::chrono::steady_clock::now();
        bytes = ReadRaw(path, buffer);
        raws.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }

    size_t letterRows = 0;
    size_t narrowedRows = 0;
    std::vector<double> letters, narrowed;
    for (int i = 0; i < kRounds; ++i) {
        log.Find({});
        letters.push_back(FindTimed(log, "r", longest));
        letterRows = log.Found().size();
        narrowed.push_back(FindTimed(log, "r4", longest));
        narrowedRows = log.Found().size();
    }
    log.Find({});

    const double find = Median(finds);
    const double raw = Median(raws);
    std::printf("%d lines, %.1f MB: find a word in the last line %.2f ms, raw read %.2f ms; "
                "one letter (%zu rows found) %.2f ms, then two (%zu rows) %.2f ms; longest "
                "slice %.2f ms\n",
                kLines, static_cast<double>(bytes) / 1e6, find * 1e3, raw * 1e3, letterRows,
                Median(letters) * 1e3, narrowedRows, Median(narrowed) * 1e3, longest * 1e3);
    std::printf("ratio log find/read: %.2f\n", find / raw);
    return 0;
}
