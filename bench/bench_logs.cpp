// Showing a job log: the log tab indexes the cache file in one pass and parses only the rows
// it shows, so a display costs about one read of the file; a later fetch that added to the
// file counts, indexes and shows only what was added.
//
// 100,000 lines: reading, indexing and filling the list (and parsing the rows in view)
// against reading the same file raw or line by line, and counting its lines held against the
// raw read. 1,000,000 lines: the same fill against the raw read, and a second fetch that adds
// 1,000 lines (counted, indexed, shown) against the first fetch (counted, indexed, shown).
// Painting the list is timed apart: it costs the same for any length of log. The last error of
// each server, for a failed server's words: after the 1,000 lines are added to the million,
// bringing it up to date against reading just those added bytes, and against its first look.

#include "details/last_error_index.h"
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
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 7;
constexpr int kLongRounds = 5;
constexpr int kAdded = 1000;

// Job log lines as a render farm writes them: mostly PRG, an ERR now and then.
void WriteLines(std::ofstream& out, int from, int to) {
    for (int i = from; i < to; ++i) {
        if (i == 0) {
            out << "INI 2026/12/20 10:00:00 Job initialized for alice\n";
        } else if (i % 50 == 0) {
            out << "ERR 2026/12/20 10:00:00 FR:" << i << " SR:render" << i % 500
                << " ER:Renderer stopped unexpectedly\n";
        } else {
            out << "PRG 2026/12/20 10:" << (i / 60) % 60 << ":" << i % 60 << " FR:" << i
                << " TM:" << 20000 + i % 90000 << " SR:render" << i % 500 << " PH:" << i * 7
                << "\n";
        }
    }
}

void MakeLog(const std::string& path, int lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteLines(out, 0, lines);
}

void AppendLines(const std::string& path, int from, int count) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    WriteLines(out, from, from + count);
}

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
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

// What a paint of the list asks of its model: the texts of the rows in view.
size_t ParseRowsInView(CTabCtrlView& view) {
    CPropertyListCtrl* list = view.List();
    const int top = std::max(0, list->rowAt(0));
    int bottom = list->rowAt(list->viewport()->height() - 1);
    if (bottom < 0) {
        bottom = view.RowCount() - 1;
    }
    size_t chars = 0;
    for (int r = top; r <= bottom; ++r) {
        for (int c = 0; c < 2; ++c) {
            chars += static_cast<size_t>(
                list->model()->index(r, c).data(Qt::DisplayRole).toString().size());
        }
    }
    return chars;
}

// The log tab's fill: the list emptied, the log shown, its end in view.
void Show(CTabCtrlView& view, const std::string& path) {
    view.RemoveAllRows();
    view.ShowLog(path, kJobLogGrammar);
    view.List()->scrollToBottom();
    ParseRowsInView(view);
}

// The same fill when the log tab is filled again (a refresh): the log stays shown.
void ShowAgain(CTabCtrlView& view, const std::string& path) {
    view.ShowLog(path, kJobLogGrammar);
    view.List()->scrollToBottom();
    ParseRowsInView(view);
}

struct Figures {
    size_t bytes = 0;
    double raw = 0;
    double shown = 0;
    double paint = 0;
};

// The fill against the raw read. Two files of the same text take turns, so every fill indexes
// a file it has not seen (the same file again would show what it already has).
bool MeasureFill(CTabCtrlView& view, const std::string& dir, int lines, int rounds, Figures& out) {
    const std::string a = dir + "/a" + std::to_string(lines) + ".log";
    const std::string b = dir + "/b" + std::to_string(lines) + ".log";
    MakeLog(a, lines);
    Copy(a, b);
    std::vector<char> buffer(static_cast<size_t>(lines) * 80 + (1 << 20));
    out.raw = MedianTime(rounds, [&] { out.bytes = ReadRaw(a, buffer); });
    int round = 0;
    out.shown = MedianTime(rounds, [&] { Show(view, round++ % 2 == 0 ? a : b); });
    out.paint = MedianTime(rounds, [&] { view.List()->viewport()->repaint(); });
    const bool right = view.RowCount() == lines;
    if (!right) {
        std::fprintf(stderr, "%d lines: %d rows\n", lines, view.RowCount());
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
    return right;
}

// Bytes [from, end of file) of the file at `path`, as a reader that knew where they start
// would take them.
size_t ReadTail(const std::string& path, uint64_t from, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t at = 0;
    for (int64_t n; (n = ReadFileAt(fd, buffer.data() + at, buffer.size() - at, from + at)) > 0;) {
        at += static_cast<size_t>(n);
    }
    ::close(fd);
    return at;
}

struct LastErrorFigures {
    double first = 0;
    double refresh = 0;
    double rawAdded = 0;
    uint64_t added = 0;
};

// Each round a copy of `master` neither has seen: the first look, then the look after kAdded
// lines, then a raw read of those lines' bytes.
bool MeasureLastErrors(const std::string& dir, const std::string& master, int lines,
                       LastErrorFigures& out) {
    std::vector<double> firsts, refreshes, raws;
    std::vector<char> buffer(1 << 20);
    for (int i = 0; i < kLongRounds; ++i) {
        const std::string cache = dir + "/errors" + std::to_string(i) + ".log";
        Copy(master, cache);
        LastErrorIndex index;
        auto t0 = std::chrono::steady_clock::now();
        const LastErrorIndex::Update first = index.Refresh(cache);
        firsts.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        const uint64_t before = index.Offset();

        AppendLines(cache, lines, kAdded);
        t0 = std::chrono::steady_clock::now();
        const LastErrorIndex::Update again = index.Refresh(cache);
        refreshes.push_back(Seconds(std::chrono::steady_clock::now() - t0));

        t0 = std::chrono::steady_clock::now();
        const size_t raw = ReadTail(cache, before, buffer);
        raws.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        std::remove(cache.c_str());
        // the log's last ERR line, at a multiple of 50, is render<i % 500>'s last error
        const int last = (lines + kAdded - 1) / 50 * 50;
        const LastError* e = index.Find("RENDER" + std::to_string(last % 500));
        if (!first.fromStart || again.fromStart || again.bytesRead < raw ||
            again.bytesRead > raw + 2 * kLogLinePiece || // a piece read again at a chunk's end
            e == nullptr || e->frame != last) {
            std::fprintf(stderr, "last errors: read %llu of %zu added bytes, frame %lld\n",
                         static_cast<unsigned long long>(again.bytesRead), raw,
                         e != nullptr ? static_cast<long long>(e->frame) : -1LL);
            return false;
        }
        out.added = raw;
    }
    out.first = Median(firsts);
    out.refresh = Median(refreshes);
    out.rawAdded = Median(raws);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();

    CTabCtrlView view;
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.show();
    QCoreApplication::processEvents();

    // --- 100,000 lines ---
    constexpr int kLines = 100000;
    Figures small;
    if (!MeasureFill(view, dir, kLines, kRounds, small)) {
        return 1;
    }
    const std::string path = dir + "/job.log";
    MakeLog(path, kLines);
    const double lines = MedianTime(kRounds, [&] {
        size_t n = 0;
        ReadLogLines(path, [&](std::string_view) { ++n; });
    });
    // a count remembers the file it counted: each round counts a copy it has not seen
    std::vector<double> counts;
    int32_t held = 0;
    for (int i = 0; i < kRounds; ++i) {
        const std::string copy = dir + "/count" + std::to_string(i) + ".log";
        Copy(path, copy);
        const auto t0 = std::chrono::steady_clock::now();
        held = CountLogLines(copy);
        counts.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        std::remove(copy.c_str());
    }
    const double count = Median(counts);
    if (held != kLines) {
        std::fprintf(stderr, "lines held %d\n", held);
        return 1;
    }
    std::printf("%d lines, %.1f MB: parse and fill %.2f ms, count lines held %.2f ms, read line "
                "by line %.2f ms, raw read %.2f ms; paint %.2f ms\n",
                kLines, static_cast<double>(small.bytes) / 1e6, small.shown * 1e3, count * 1e3,
                lines * 1e3, small.raw * 1e3, small.paint * 1e3);

    // --- 1,000,000 lines ---
    constexpr int kLongLines = 1000000;
    Figures big;
    if (!MeasureFill(view, dir, kLongLines, kLongRounds, big)) {
        return 1;
    }
    const std::string master = dir + "/master.log";
    MakeLog(master, kLongLines);
    std::vector<double> firsts, refetches;
    for (int i = 0; i < kLongRounds; ++i) {
        // a cache file neither the count nor the list has seen, as at a job's first fetch
        const std::string cache = dir + "/cache" + std::to_string(i) + ".log";
        Copy(master, cache);
        auto t0 = std::chrono::steady_clock::now();
        const int32_t heldFirst = CountLogLines(cache);
        Show(view, cache);
        firsts.push_back(Seconds(std::chrono::steady_clock::now() - t0));

        AppendLines(cache, kLongLines, kAdded); // what the second fetch received
        t0 = std::chrono::steady_clock::now();
        const int32_t heldAgain = CountLogLines(cache);
        ShowAgain(view, cache);
        refetches.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (heldFirst != kLongLines || heldAgain != kLongLines + kAdded ||
            view.RowCount() != kLongLines + kAdded) {
            std::fprintf(stderr, "held %d then %d, %d rows\n", heldFirst, heldAgain,
                         view.RowCount());
            return 1;
        }
        std::remove(cache.c_str());
    }
    const double first = Median(firsts);
    const double refetch = Median(refetches);
    LastErrorFigures errors;
    if (!MeasureLastErrors(dir, master, kLongLines, errors)) {
        return 1;
    }
    std::printf("%d lines, %.1f MB: parse and fill %.2f ms, raw read %.2f ms; first fetch "
                "counted and shown %.2f ms, %d lines more %.3f ms; paint %.2f ms\n",
                kLongLines, static_cast<double>(big.bytes) / 1e6, big.shown * 1e3, big.raw * 1e3,
                first * 1e3, kAdded, refetch * 1e3, big.paint * 1e3);

    std::printf("%d lines: last errors first look %.2f ms; %d lines more (%llu bytes) %.3f ms, "
                "raw read of them %.3f ms\n",
                kLongLines, errors.first * 1e3, kAdded,
                static_cast<unsigned long long>(errors.added), errors.refresh * 1e3,
                errors.rawAdded * 1e3);

    std::printf("ratio parse+fill/read: %.2f\n", small.shown / small.raw);
    std::printf("ratio parse+fill/read lines: %.2f\n", small.shown / lines);
    std::printf("ratio count/read: %.2f\n", count / small.raw);
    std::printf("ratio 1M parse+fill/read: %.2f\n", big.shown / big.raw);
    std::printf("ratio refetch/first: %.3f\n", refetch / first);
    std::printf("ratio last-error refresh/append: %.2f\n", errors.refresh / errors.rawAdded);
    std::printf("ratio last-error refresh/first: %.4f\n", errors.refresh / errors.first);
    return 0;
}
