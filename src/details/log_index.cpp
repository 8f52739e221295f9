#include "log_index.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr size_t kScanChunk = 1 << 20;
} // namespace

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
    starts_.clear();
    lengths_.clear();
    wholeEnd_ = 0;
    wholeRows_ = 0;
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
    update.appended = fd_ >= 0 && path == path_ && grammar.shown == grammar_.shown &&
                      grammar.row == grammar_.row && FileOnlyGrew(fd, mark_, size);
    const bool sameSize = update.appended && size == mark_.end;
    CloseFile();
    fd_ = fd;
    if (sameSize) {
        update.readable = true;
        update.kept = starts_.size();
        return update;
    }
    if (update.appended) {
        // the last piece, if it was not whole, is taken again with what follows it
        starts_.resize(wholeRows_);
        lengths_.resize(wholeRows_);
    } else {
        starts_.clear();
        lengths_.clear();
        wholeEnd_ = 0;
        wholeRows_ = 0;
        path_ = path;
        grammar_ = grammar;
    }
    update.kept = starts_.size();

    std::vector<char> buffer(kScanChunk);
    uint64_t at = wholeEnd_;
    for (;;) {
        const int64_t n = ReadFileAt(fd_, buffer.data(), buffer.size(), at);
        if (n < 0) {
            Clear(); // a directory opens but cannot be read
            return {};
        }
        const bool end = static_cast<size_t>(n) < buffer.size();
        std::string_view rest(buffer.data(), static_cast<size_t>(n));
        const char* const base = rest.data();
        while (!rest.empty()) {
            const LogPiece piece = NextLogPiece(rest);
            if (!piece.whole && !end) {
                break; // read again from its start with the next chunk
            }
            const std::string_view line = LogPieceLine(rest.substr(0, piece.length));
            if (grammar_.shown(line)) {
                starts_.push_back(at + static_cast<uint64_t>(rest.data() - base));
                lengths_.push_back(static_cast<uint8_t>(line.size()));
            }
            rest.remove_prefix(piece.length);
            if (piece.whole) {
                wholeEnd_ = at + static_cast<uint64_t>(rest.data() - base);
                wholeRows_ = starts_.size();
            }
        }
        at += static_cast<uint64_t>(rest.data() - base);
        if (end) {
            break;
        }
    }
    if (!MarkFileRead(fd_, at, mark_)) {
        mark_ = {}; // indexed from the start next time
    }
    update.readable = true;
    return update;
}

bool LogIndex::ReadRow(size_t row, std::string& line) const {
    if (row >= starts_.size() || fd_ < 0) {
        line.clear();
        return false;
    }
    line.resize(lengths_[row]);
    const int64_t n = ReadFileAt(fd_, line.data(), line.size(), starts_[row]);
    if (n != static_cast<int64_t>(line.size())) {
        line.clear();
        return false;
    }
    return true;
}

int64_t LogIndex::ReadBytes(uint64_t offset, char* data, size_t n) const {
    return fd_ < 0 ? -1 : ReadFileAt(fd_, data, n, offset);
}
