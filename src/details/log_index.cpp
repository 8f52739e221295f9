#include "log_index.h"

#include "proto/log_lines.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kScanChunk = 1 << 20;

bool SameGrammar(const LogGrammar& a, const LogGrammar& b) {
    return a.shown == b.shown && a.row == b.row;
}

// The kind of a job log's line, its first three characters, as one number (JobLogLineShown).
constexpr uint32_t JobKind(const char* k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(k[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(k[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(k[2])) << 16;
}

// The rows of a job log's whole lines in `rest`, which stands at `at` in the file: start << 8 |
// length appended to `rows` for each line of a kind the log shows, the lines found 64 bytes at a
// time. The test is made for nearly every line of a log, so it is made inline and without a
// branch, into a batch that goes to `rows` in one piece. `pieces(from, lf)` takes the pieces of
// a line as long as a piece or longer, which starts at `from` and ends at `lf`, up to its last,
// whose start it returns. Returns where the bytes after the last line end begin.
template <typename Pieces>
size_t AddJobRows(std::string_view rest, uint64_t at, std::vector<uint64_t>& rows,
                  Pieces&& pieces) {
    const char* const p = rest.data();
    constexpr size_t kBatch = 256;
    uint64_t batch[kBatch + 64];
    size_t count = 0;
    size_t from = 0;
    constexpr uint32_t kPrg = JobKind("PRG");
    constexpr uint32_t kInf = JobKind("INF");
    constexpr uint32_t kErr = JobKind("ERR");
    constexpr uint32_t kIni = JobKind("INI");
    // the masks of up to kBlocks blocks at a time, found in a loop of their own
    constexpr size_t kBlocks = 512;
    uint64_t masks[kBlocks];
    for (size_t first = 0; first < rest.size(); first += 64 * kBlocks) {
        const size_t blocks = std::min(kBlocks, (rest.size() - first + 63) / 64);
        for (size_t b = 0; b < blocks; ++b) {
            const size_t base = first + 64 * b;
            masks[b] = LineFeedMask(p + base, std::min<size_t>(64, rest.size() - base));
        }
        for (size_t b = 0; b < blocks; ++b) {
            const size_t base = first + 64 * b;
            for (uint64_t mask = masks[b]; mask != 0; mask &= mask - 1) {
                const size_t lf = base + static_cast<size_t>(__builtin_ctzll(mask));
                if (lf - from >= kLogLinePiece) {
                    rows.insert(rows.end(), batch, batch + count);
                    count = 0;
                    from = pieces(from, lf);
                }
                // its line end, and a CR before it, cut off as LogPieceLine does
                const size_t length = lf - from - (lf > from && p[lf - 1] == '\r' ? 1 : 0);
                const uint32_t kind = length >= 3 ? JobKind(p + from) : 0;
                batch[count] = (at + from) << 8 | length;
                count += kind == kPrg || kind == kInf || kind == kErr || kind == kIni ? 1 : 0;
                from = lf + 1;
            }
            if (count >= kBatch) {
                rows.insert(rows.end(), batch, batch + count);
                count = 0;
            }
        }
    }
    rows.insert(rows.end(), batch, batch + count);
    return from;
}

} // namespace

void LogIndex::Rows::Clear() {
    // the room stays: the next log indexed is likely as long
    rows.clear();
    wholeEnd = 0;
    wholeRows = 0;
    scanned = 0;
    carry.clear();
}

void LogIndex::Rows::Piece(uint64_t start, std::string_view piece, const LogGrammar& grammar) {
    const std::string_view line = LogPieceLine(piece);
    if (grammar.shown(line)) {
        Add(start, line.size());
    }
}

void LogIndex::Rows::Scan(std::string_view bytes, const LogGrammar& grammar) {
    if (bytes.empty()) {
        return;
    }
    // a last piece taken as a row at the end of the file goes on with these bytes
    rows.resize(wholeRows);
    uint64_t at = scanned;
    scanned += bytes.size();
    std::string_view rest = bytes;
    if (!carry.empty()) {
        const size_t room = kLogLinePiece - carry.size();
        const std::string_view span = rest.substr(0, room);
        const size_t nl = span.find('\n');
        if (nl == std::string_view::npos && span.size() < room) {
            carry.append(rest);
            return;
        }
        const size_t take = nl != std::string_view::npos ? nl + 1 : room;
        carry.append(rest.substr(0, take));
        Piece(wholeEnd, carry, grammar);
        carry.clear();
        rest.remove_prefix(take);
        at += take;
    }
    // the pieces NextLogPiece takes: up to a line end within kLogLinePiece characters, or that
    // many characters. `pieces(start, end)` takes those of the bytes from `start` that are a
    // piece long without reaching `end`, and returns where the rest begins.
    auto pieces = [&](size_t start, size_t end) {
        for (; end - start >= kLogLinePiece; start += kLogLinePiece) {
            Piece(at + start, rest.substr(start, kLogLinePiece), grammar);
        }
        return start;
    };
    size_t from = 0;
    if (grammar.shown == JobLogLineShown) {
        from = AddJobRows(rest, at, rows, pieces);
    } else {
        ForEachLineFeed(rest, [&](size_t lf) {
            from = pieces(from, lf);
            // most of a log: a line that is one piece, its line end (and a CR before it) cut
            // off as LogPieceLine does
            size_t length = lf - from;
            if (length > 0 && rest[lf - 1] == '\r') {
                --length;
            }
            if (grammar.shown(rest.substr(from, length))) {
                Add(at + from, length);
            }
            from = lf + 1;
        });
    }
    from = pieces(from, rest.size());
    carry.assign(rest.substr(from)); // what follows decides where it ends
    wholeEnd = scanned - carry.size();
    wholeRows = rows.size();
}

void LogIndex::Rows::End(const LogGrammar& grammar) {
    rows.resize(wholeRows);
    if (!carry.empty()) {
        Piece(wholeEnd, carry, grammar);
    }
}

// What the last receive appended to a cache file it began on empty (or went on with from where
// the last receive into that file left it), indexed as it arrived.
class LogIndex::Receiver final : public LogAppendWatcher {
  public:
    Receiver() { WatchLogAppends(*this); }
    ~Receiver() override { UnwatchLogAppends(*this); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // The rows of the file at `path`, open as `fd`, into `rows` when they were received under
    // `grammar` and the file is as the receive left it, or has only grown since.
    bool Take(const std::string& path, const LogGrammar& grammar, int fd, Rows& rows) {
        uint64_t size = 0;
        if (!complete_ || path != path_ || !SameGrammar(grammar, grammar_) ||
            !FileOnlyGrew(fd, mark_, size)) {
            return false;
        }
        // the index given back holds the room the next receive fills
        std::swap(rows, rows_);
        Forget();
        return true;
    }

  private:
    void Forget() {
        path_.clear();
        rows_.Clear();
        mark_ = {};
        receiving_ = false;
        complete_ = false;
    }
    void AppendBegins(const std::string& path, LogKind kind, int fd, uint64_t size) override {
        const LogGrammar& grammar = kind == LogKind::Job ? kJobLogGrammar : kServerLogGrammar;
        uint64_t now = 0;
        const bool goesOn = complete_ && path == path_ && SameGrammar(grammar, grammar_) &&
                            size == mark_.end && FileOnlyGrew(fd, mark_, now);
        if (!goesOn) {
            if (size != 0) {
                // what the file holds already was never seen: this receive is not indexed
                if (path == path_) {
                    Forget();
                }
                return;
            }
            Forget();
            path_ = path;
            grammar_ = grammar;
        }
        receiving_ = true;
        complete_ = false;
    }
    void Appended(std::string_view bytes) override {
        if (receiving_) {
            rows_.Scan(bytes, grammar_);
        }
    }
    void AppendEnds(int fd, uint64_t size) override {
        if (!receiving_) {
            return;
        }
        receiving_ = false;
        // a transfer cut back to its last complete read is read from the file when shown
        if (size != rows_.scanned || !MarkFileRead(fd, size, mark_)) {
            Forget();
            return;
        }
        complete_ = true;
    }

    std::string path_;
    LogGrammar grammar_{};
    Rows rows_;
    FileReadMark mark_;
    bool receiving_ = false; // a receive into the file is under way
    bool complete_ = false;  // indexed up to the mark
};

LogIndex::Receiver& LogIndex::Received() {
    static Receiver receiver;
    return receiver;
}

LogIndex::LogIndex() {
    Received(); // from now on, receives are indexed
}

LogIndex::~LogIndex() {
    CloseFile();
}

void LogIndex::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void LogIndex::Clear() {
    CloseFile();
    path_.clear();
    grammar_ = {};
    rows_.Clear();
    mark_ = {};
}

LogIndex::Update LogIndex::Refresh(const std::string& path, const LogGrammar& grammar) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Clear();
        return {};
    }
    uint64_t size = 0;
    Update update;
    update.appended = fd_ >= 0 && path == path_ && SameGrammar(grammar, grammar_) &&
                      FileOnlyGrew(fd, mark_, size);
    const bool sameSize = update.appended && size == mark_.end;
    CloseFile();
    fd_ = fd;
    if (sameSize) {
        update.readable = true;
        update.kept = RowCount();
        return update;
    }
    if (update.appended) {
        update.kept = rows_.wholeRows;
    } else {
        path_ = path;
        grammar_ = grammar;
        // a log just received was indexed as it arrived: what the file holds beyond (nothing,
        // unless it grew since) is read on from there
        if (!Received().Take(path, grammar, fd_, rows_)) {
            rows_.Clear();
        }
        update.kept = 0;
    }
    if (!ScanFile()) {
        Clear(); // a directory opens but cannot be read
        return {};
    }
    if (!MarkFileRead(fd_, rows_.scanned, mark_)) {
        mark_ = {}; // indexed from the start next time
    }
    update.readable = true;
    return update;
}

bool LogIndex::ScanFile() {
    struct stat st {};
    const uint64_t size = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // room for what the file holds beyond the index, and a byte more to see its end
    const uint64_t beyond = size > rows_.scanned ? size - rows_.scanned : 0;
    std::vector<char> buffer(
        static_cast<size_t>(std::clamp<uint64_t>(beyond + 1, 4096, kScanChunk)));
    for (;;) {
        const int64_t n = ReadFileAt(fd_, buffer.data(), buffer.size(), rows_.scanned);
        if (n < 0) {
            return false;
        }
        rows_.Scan(std::string_view(buffer.data(), static_cast<size_t>(n)), grammar_);
        if (static_cast<size_t>(n) < buffer.size()) {
            break;
        }
    }
    rows_.End(grammar_);
    return true;
}

bool LogIndex::ReadRow(size_t row, std::string& line) const {
    if (row >= rows_.rows.size() || fd_ < 0) {
        line.clear();
        return false;
    }
    line.resize(rows_.rows[row] & 0xFF);
    const int64_t n = ReadFileAt(fd_, line.data(), line.size(), rows_.rows[row] >> 8);
    if (n != static_cast<int64_t>(line.size())) {
        line.clear();
        return false;
    }
    return true;
}

int64_t LogIndex::ReadBytes(uint64_t offset, char* data, size_t n) const {
    return fd_ < 0 ? -1 : ReadFileAt(fd_, data, n, offset);
}
