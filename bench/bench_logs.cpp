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
//
// Then the whole road from a manager on loopback, the pane attached to a real session: the
// first view of a 1,000,000-line log (GLOG, the text received into the cache, the tab filled)
// against a raw client that sends the same GLOG to the same manager and write()s the reply to
// a file (in recv()s of 32,000 bytes, and again in parts as large as the window's); the first
// refetch after it (the count of lines held, 1,000 lines received, shown)
// against that first view; and the report of that log against a raw read of its cache file
// plus a raw write of as many bytes as the report has.

#include "details/details_host.h"
#include "details/last_error_index.h"
#include "details/log_grammar.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "net/log_cache.h"
#include "net/manager_session.h"
#include "proto/log_lines.h"
#include "proto/requests.h"
#include "report/report_writer.h"
#include "support/farm_bytes.h"
#include "support/quiet_window.h"
#include "support/working_directory.h"

#include "timing.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 7;
constexpr int kLongRounds = 5;
// The whole road shares the machine with a manager thread and the file system: more rounds,
// so that its medians hold still from run to run.
constexpr int kRoadRounds = 9;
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

// --- the whole road from a manager on loopback ---

bool SendAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReceiveAll(int fd, void* data, size_t n) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A manager on 127.0.0.1 that greets, answers QMGR and answers GLOG for the logs it holds, each
// client on a thread of its own. It knows where the lines a client may hold end (worked out
// once, as a manager that keeps its logs would), so what is timed is the client's side. A log
// stands at its first length for a request that holds nothing, and has grown to its whole
// length for any later one, as if its lines were added in between.
class LogPeer {
  public:
    struct Log {
        std::string text;
        size_t first = 0; // text[0, first) is the log at a first fetch; it ends at a line end
    };
    explicit LogPeer(std::map<std::string, Log> logs) : logs_(std::move(logs)) {
        for (auto& [name, log] : logs_) {
            LogReadCounter counter;
            counter.Feed(std::string_view(log.text).substr(0, log.first));
            ends_[name][0] = 0;
            ends_[name][static_cast<int32_t>(counter.Reads())] = log.first;
        }
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 4) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~LogPeer() {
        ::shutdown(listen_, SHUT_RDWR);
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        {
            const std::lock_guard lock(mutex_);
            for (const int fd : clients_) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        for (std::thread& t : served_) {
            t.join();
        }
        ::close(listen_);
    }
    LogPeer(const LogPeer&) = delete;
    LogPeer& operator=(const LogPeer&) = delete;
    uint16_t Port() const { return port_; }

  private:
    void Accept() {
        for (int fd; (fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            const std::lock_guard lock(mutex_);
            clients_.push_back(fd);
            served_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        const int32_t greeting = 1;
        SendAll(fd, &greeting, 4);
        std::vector<uint8_t> request(512);
        while (ReceiveAll(fd, request.data(), 4)) {
            const std::string_view code(reinterpret_cast<const char*>(request.data()), 4);
            const int size = RequestSize(code);
            if (size < 4 || !ReceiveAll(fd, request.data() + 4, static_cast<size_t>(size) - 4)) {
                break;
            }
            const std::span<const uint8_t> bytes(request.data(), static_cast<size_t>(size));
            if (code == "QMGR") {
                const int32_t readWrite = 0;
                SendAll(fd, &readWrite, 4);
                continue;
            }
            const auto glog = DecodeGLOG(bytes);
            if (!glog) {
                break;
            }
            const std::string name(glog->job);
            const auto log = logs_.find(name);
            std::string_view text;
            size_t from = 0;
            if (log != logs_.end()) {
                text = log->second.text;
                if (glog->linesHeld <= 0) {
                    text = text.substr(0, log->second.first);
                }
                const auto& ends = ends_[name];
                const auto known = ends.find(std::max(glog->linesHeld, 0));
                from = known != ends.end() ? known->second
                                           : OffsetAfterLogReads(text, glog->linesHeld);
            }
            const int32_t n = static_cast<int32_t>(text.size() - from);
            if (!SendAll(fd, &n, 4) || !SendAll(fd, text.data() + from, text.size() - from)) {
                break;
            }
        }
        ::close(fd);
    }

    std::map<std::string, Log> logs_;
    std::map<std::string, std::map<int32_t, size_t>> ends_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> clients_;
    std::vector<std::thread> served_;
};

// A client with nothing of the program in it: a socket that sends GLOG, reads the reply in
// pieces of the program's chunk size and write()s each to a file, as a bare receive would.
class RawClient {
  public:
    explicit RawClient(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        int32_t greeting = 0;
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ReceiveAll(fd_, &greeting, 4);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // The bytes of log text written to `path`; 0 when anything failed.
    size_t Fetch(const std::string& job, const std::string& path, size_t bufferSize = 32000) {
        const auto request = BuildGLOG(job, 0);
        int32_t n = 0;
        if (!connected_ || !SendAll(fd_, request.data(), request.size()) ||
            !ReceiveAll(fd_, &n, 4) || n <= 0) {
            return 0;
        }
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        std::vector<char> buffer(bufferSize);
        size_t done = 0;
        while (done < static_cast<size_t>(n)) {
            const ssize_t r = ::recv(fd_, buffer.data(),
                                     std::min(buffer.size(), static_cast<size_t>(n) - done), 0);
            if (r <= 0 || ::write(out, buffer.data(), static_cast<size_t>(r)) != r) {
                done = 0;
                break;
            }
            done += static_cast<size_t>(r);
        }
        ::close(out);
        return done;
    }

  private:
    int fd_;
    bool connected_ = false;
};

struct QuietHost : DetailsHost {
    void SetWaitCursor(bool) override {}
    void ReturnFocusToTree() override {}
    void SelectJobItem(const std::string&) override {}
    void ShowJobMenu(const std::string&, const QPoint&) override {}
};

// Reads the file at `path` whole in large reads, as a bare reader would.
size_t RawRead(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total;
}

// Writes `bytes` bytes to a new file at `path` in the blocks the report writes.
void RawWrite(const std::string& path, size_t bytes, const std::vector<char>& block) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (size_t left = bytes; left > 0;) {
        const size_t part = std::min(left, block.size());
        if (::write(fd, block.data(), part) != static_cast<ssize_t>(part)) {
            break;
        }
        left -= part;
    }
    ::close(fd);
}

struct RoadFigures {
    size_t bytes = 0;
    double firstView = 0;
    double rawReceive = 0;
    double rawReceiveLarge = 0; // with the client's own buffer size
    double refetch = 0;
    double firstOfRefetch = 0;
    double report = 0;
    double readWrite = 0;
    size_t reportBytes = 0;
};

bool MeasureRoad(int lines, int rounds, RoadFigures& out) {
    const TemporaryWorkingDirectory cwd; // the session's cache folder goes there
    if (!cwd.isValid()) {
        return false;
    }
    const std::string dir = cwd.path().toStdString();
    std::map<std::string, LogPeer::Log> logs;
    {
        // the log of the other benchmarks, and the same with its kAdded lines
        const std::string made = dir + "/made.log";
        MakeLog(made, lines);
        const size_t first = static_cast<size_t>(std::ifstream(made, std::ios::ate).tellg());
        AppendLines(made, lines, kAdded);
        std::ostringstream text;
        text << std::ifstream(made, std::ios::binary).rdbuf();
        std::remove(made.c_str());
        logs["still"] = {text.str().substr(0, first), first};
        logs["grows"] = {text.str(), first};
    }
    const size_t firstBytes = logs["still"].first;
    LogPeer peer(std::move(logs));
    if (peer.Port() == 0) {
        return false;
    }

    QueueModel model;
    QuietWindow window;
    window.printMessages = true;
    ManagerSession session(model);
    ConnectionFlow flow(session, window);
    session.SetManagerPort(peer.Port());
    session.Connect("127.0.0.1");
    RawClient raw(peer.Port());
    if (!session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the loopback manager\n");
        return false;
    }
    model.AppendJob(MakeJob("still", 0));
    model.AppendJob(MakeJob("grows", 0));

    QuietHost host;
    CTabCtrlView pane;
    pane.resize(800, 600);
    pane.OnInitialUpdate();
    pane.show();
    pane.Attach(session, model, host);
    QCoreApplication::processEvents();
    // the log tab of a job, made current without filling it
    auto selectLogTab = [&](const std::string& job) {
        pane.HoldFills(true);
        pane.SetSelection(ResolveSelection(model, kKindJob, job, ""));
        pane.ShowTabsForKind(kKindJob);
        pane.Tabs()->setCurrentIndex(CTabCtrlView::kJobLogTab);
        pane.HoldFills(false);
    };
    // what a click on the tab does, and what the paint then asks for
    auto click = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        pane.OnTabSelChange(CTabCtrlView::kTabControlId);
        ParseRowsInView(pane);
        return Seconds(std::chrono::steady_clock::now() - t0);
    };

    std::vector<double> views, raws, rawsLarge, refetches, firsts, reports, readWrites;
    const std::string rawPath = dir + "/raw.log";
    const std::string reportPath = dir + "/report.txt";
    const std::string rawReportPath = dir + "/raw-report.txt";
    std::vector<char> readBuffer(1 << 20);
    const std::vector<char> block(65536, 'x');
    const JobRecord job = MakeJob("grows", 0);
    // What the file system still has to do for the files of the last round (given back, or
    // written out) is done before each timing, so that no timing pays for another's files.
    auto settle = [] { ::sync(); };
    for (int i = 0; i < rounds; ++i) {
        // every round a first fetch: the cache of the last one is gone (and let go of by the
        // list, so its space is given back now, not when the list takes the next file)
        pane.List()->Log()->Clear();
        session.DeleteCachedLogs();
        std::remove(rawPath.c_str()); // a new file, as the cache file is: replacing one costs more
        // the two take turns at going first
        for (int turn = 0; turn < 2; ++turn) {
            settle();
            if ((turn + i) % 2 == 0) {
                selectLogTab("still");
                views.push_back(click());
                if (pane.RowCount() != lines) {
                    std::fprintf(stderr, "first view: %d rows\n", pane.RowCount());
                    return false;
                }
                continue;
            }
            const auto t0 = std::chrono::steady_clock::now();
            out.bytes = raw.Fetch("still", rawPath);
            raws.push_back(Seconds(std::chrono::steady_clock::now() - t0));
            if (out.bytes != firstBytes) {
                std::fprintf(stderr, "raw receive: %zu bytes\n", out.bytes);
                return false;
            }
        }

        // the raw client again, receiving and writing in parts as large as the window's
        std::remove(rawPath.c_str());
        settle();
        {
            const auto t0 = std::chrono::steady_clock::now();
            const size_t bytes = raw.Fetch("still", rawPath, ManagerSession::kLogPart);
            rawsLarge.push_back(Seconds(std::chrono::steady_clock::now() - t0));
            if (bytes != firstBytes) {
                std::fprintf(stderr, "raw receive: %zu bytes\n", bytes);
                return false;
            }
        }

        settle();
        selectLogTab("grows");
        firsts.push_back(click());
        settle();
        refetches.push_back(click());
        if (pane.RowCount() != lines + kAdded) {
            std::fprintf(stderr, "refetch: %d rows\n", pane.RowCount());
            return false;
        }

        const std::string log = model.Job(model.FindJobByName("grows")).logPath;
        std::remove(reportPath.c_str());
        std::remove(rawReportPath.c_str());
        settle();
        auto t1 = std::chrono::steady_clock::now();
        const ReportResult written = WriteReport(log, reportPath, job, ReportChoices{});
        reports.push_back(Seconds(std::chrono::steady_clock::now() - t1));
        if (written != ReportResult::Written) {
            std::fprintf(stderr, "the report was not written\n");
            return false;
        }
        out.reportBytes = static_cast<size_t>(std::ifstream(reportPath, std::ios::ate).tellg());
        settle();
        t1 = std::chrono::steady_clock::now();
        const size_t read = RawRead(log, readBuffer);
        RawWrite(rawReportPath, out.reportBytes, block);
        readWrites.push_back(Seconds(std::chrono::steady_clock::now() - t1));
        if (read == 0) {
            std::fprintf(stderr, "the raw read failed\n");
            return false;
        }
    }
    session.CloseSession();
    session.DeleteCachedLogs();
    out.firstView = Median(views);
    out.rawReceive = Median(raws);
    out.rawReceiveLarge = Median(rawsLarge);
    out.refetch = Median(refetches);
    out.firstOfRefetch = Median(firsts);
    out.report = Median(reports);
    out.readWrite = Median(readWrites);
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

    RoadFigures road;
    if (!MeasureRoad(kLongLines, kRoadRounds, road)) {
        return 1;
    }
    std::printf("%d lines from a loopback manager, %.1f MB: first view %.2f ms, raw GLOG "
                "receive to a file %.2f ms; first refetch (%d lines more) %.3f ms after a first "
                "view of %.2f ms; report %.2f ms (%.1f MB), raw read and write %.2f ms\n",
                kLongLines, static_cast<double>(road.bytes) / 1e6, road.firstView * 1e3,
                road.rawReceive * 1e3, kAdded, road.refetch * 1e3, road.firstOfRefetch * 1e3,
                road.report * 1e3, static_cast<double>(road.reportBytes) / 1e6,
                road.readWrite * 1e3);

    std::printf("ratio parse+fill/read: %.2f\n", small.shown / small.raw);
    std::printf("ratio parse+fill/read lines: %.2f\n", small.shown / lines);
    std::printf("ratio count/read: %.2f\n", count / small.raw);
    std::printf("ratio 1M parse+fill/read: %.2f\n", big.shown / big.raw);
    std::printf("ratio refetch/first: %.3f\n", refetch / first);
    std::printf("ratio last-error refresh/append: %.2f\n", errors.refresh / errors.rawAdded);
    std::printf("ratio last-error refresh/first: %.4f\n", errors.refresh / errors.first);
    std::printf("ratio log first view/raw: %.2f\n", road.firstView / road.rawReceive);
    // the same against a raw client whose recv() and write() take the window's part size
    std::printf("ratio log first view/raw large parts: %.2f\n",
                road.firstView / road.rawReceiveLarge);
    std::printf("ratio first refetch/first: %.3f\n", road.refetch / road.firstOfRefetch);
    std::printf("ratio report/read+write: %.2f\n", road.report / road.readWrite);
    return 0;
}
