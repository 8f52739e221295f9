/*
 * Keeps the latest ERR line of each server in a job log and puts it into words for a failed
 * server. Refresh reads on from offset_, cuts the bytes into pieces and hands each line to Take,
 * which overwrites the server's entry, so the order in the file decides which error is last.
 * path_, offset_ and mark_ together say what has been read; Clear resets them along with errors_,
 * since entries of one file must not mix with another's. Find answers from what Refresh left.
 */
#include "last_error_index.h"

#include "net/queue_model.h"
#include "proto/records.h"

#include <charconv>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Must not be smaller than kLogLinePiece: a full chunk without one whole piece would leave offset_
// where it is, and Refresh would read the same bytes forever.
constexpr size_t kReadChunk = 1 << 16;

class OpenFile {
  public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

void LastErrorIndex::Clear() {
    path_.clear();
    offset_ = 0;
    mark_ = {};
    errors_.clear();
}

void LastErrorIndex::Take(std::string_view line) {
    JobLogError e;
    if (!ReadJobLogError(line, e) || e.server.empty()) {
        return; // an error no server signed is nobody's last
    }
    std::string key = FoldServerName(e.server);
    auto it = errors_.find(key);
    if (it == errors_.end()) {
        // The limit stops only new names; a server already in the map still gets its later errors.
        if (errors_.size() >= kMaxServers) {
            return;
        }
        it = errors_.emplace(std::move(key), LastError{}).first;
    }
    it->second.frame = e.frame;
    it->second.error.assign(e.error);
    it->second.stamp.assign(e.stamp);
}

LastErrorIndex::Update LastErrorIndex::Refresh(const std::string& path) {
    const OpenFile file(path);
    if (file.Get() < 0) {
        Clear();
        return {};
    }
    Update update;
    uint64_t size = 0;
    if (path_.empty() || path != path_ || !FileOnlyGrew(file.Get(), mark_, size)) {
        Clear();
        path_ = path;
        update.fromStart = true;
    } else if (size == offset_) {
        update.readable = true;
        return update;
    }

    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const int64_t n = ReadFileAt(file.Get(), buffer.data(), buffer.size(), offset_);
        if (n < 0) {
            Clear(); // a directory opens but cannot be read
            return {};
        }
        // Bytes of a cut piece count twice: if the last whole piece of the first 65536 bytes ends
        // at 65500, the next read takes the other 36 again.
        update.bytesRead += static_cast<uint64_t>(n);
        const bool end = static_cast<size_t>(n) < buffer.size();
        std::string_view rest(buffer.data(), static_cast<size_t>(n));
        while (!rest.empty()) {
            const LogPiece piece = NextLogPiece(rest);
            if (!piece.whole) {
                break; // at the end: not yet whole; else read again from it with the next chunk
            }
            Take(LogPieceLine(rest.substr(0, piece.length)));
            rest.remove_prefix(piece.length);
            offset_ += piece.length;
        }
        if (end) {
            break;
        }
    }
    if (!MarkFileRead(file.Get(), offset_, mark_)) {
        // Until then the entries stay for Find.
        path_.clear(); // read from the start next time
    }
    update.readable = true;
    return update;
}

const LastError* LastErrorIndex::Find(std::string_view name) const {
    // Cut first and folded after, as Take's keys are, so an overlong name still finds its entry.
    const std::string key = FoldServerName(name.substr(0, kLogTextLimit));
    const auto it = errors_.find(key);
    return it == errors_.end() ? nullptr : &it->second;
}

std::string ServerFailureText(int32_t assignmentState, const LastError* error) {
    std::string text = AssignmentStateText(assignmentState);
    if (error == nullptr ||
        (assignmentState != kFailedRendering && assignmentState != kFailedConnection)) {
        return text;
    }
    char frame[24];
    const auto end = std::to_chars(frame, frame + sizeof frame, error->frame).ptr;
    text.append(": frame ").append(frame, end);
    for (const std::string* part : {&error->error, &error->stamp}) {
        if (!part->empty()) {
            text.append(", ").append(*part);
        }
    }
    return text;
}
