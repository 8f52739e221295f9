// ManagerSession's log transfer: GLOG and MLOG bring only what follows the lines the cache
// already holds, and the text is appended to the cache file in chunks through one buffer. A
// transfer cut short leaves the file ending at a complete line, so the next one goes on from the
// first byte missing. The files are in the run's cache folder (LogCache), never among the user's
// own.

#include "log_cache.h"
#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t kChunk = 32000;

// The cache file opened for appending, created when missing, and closed on every path.
class AppendFile {
  public:
    explicit AppendFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {}
    ~AppendFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    bool Opened() const { return fd_ >= 0; }

    // false when the file takes less than all of it: a full disk, or a file-size limit (EFBIG,
    // the program ignoring SIGXFSZ). What it took is exactly what the file holds.
    bool Append(const char* data, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return false;
            }
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

  private:
    int fd_;
};

} // namespace

int ManagerSession::ReceiveLog(const std::string& path) {
    // Any size is honest: the text passes through one buffer, so a long log costs no memory.
    int32_t n = 0;
    if (!ReceiveCount(n, INT32_MAX, "log size") || n == 0) {
        return 0;
    }
    bool opened = false;
    bool written = false;
    bool received = true;
    {
        // A cache that cannot take the text still reads all of it off the stream: left unread,
        // the rest of the log would be taken for the replies that follow.
        AppendFile file(path);
        opened = file.Opened();
        written = opened;
        std::vector<char> buffer(kChunk);
        for (int32_t left = n; left > 0 && received;) {
            const int32_t part = std::min(left, kChunk);
            received = Receive(buffer.data(), part, kExchangeTimeout);
            written = written && received && file.Append(buffer.data(), static_cast<size_t>(part));
            left -= part;
        }
    }
    if (received && written) {
        return 1;
    }
    if (opened) {
        // What arrived usually ends inside a line, which would be counted as held in full.
        CutLogToCompleteLines(path);
    }
    return 0;
}

int ManagerSession::FetchJobLog(std::string_view job, std::string& path) {
    path.clear();
    if (std::find(fetchedJobLogs_.begin(), fetchedJobLogs_.end(), job) == fetchedJobLogs_.end()) {
        fetchedJobLogs_.emplace_back(job);
    }
    path = logCache_.PathFor(JobLogFileName(job));
    // without a cache the whole log is asked for, read off the stream and dropped
    const auto request = BuildGLOG(job, path.empty() ? 0 : CountLogLines(path));
    if (!Send(request.data(), static_cast<int>(request.size()), kExchangeTimeout)) {
        return 0;
    }
    return ReceiveLog(path);
}

void ManagerSession::FetchServerLog(uint32_t server, std::string& path) {
    path.clear();
    auto it = std::find_if(fetchedServerLogs_.begin(), fetchedServerLogs_.end(),
                           [server](const ServerLogEntry& e) { return e.serverId == server; });
    if (it == fetchedServerLogs_.end()) {
        fetchedServerLogs_.push_back({server, ServerLogFileName(server)});
        it = fetchedServerLogs_.end() - 1;
    }
    path = logCache_.PathFor(it->fileName);
    const auto request = BuildMLOG(server, path.empty() ? 0 : CountLogLines(path));
    if (Send(request.data(), static_cast<int>(request.size()), kExchangeTimeout)) {
        ReceiveLog(path);
    }
}

void ManagerSession::DeleteCachedLogs() {
    if (logCache_.Folder().empty()) {
        return; // nothing was fetched, or it is gone already
    }
    for (const ServerLogEntry& e : fetchedServerLogs_) {
        if (!e.fileName.empty()) {
            DeleteCacheFile(logCache_.PathIfMade(e.fileName));
        }
    }
    // an empty name has a file too ("%.log"), which this run created like any other
    for (const std::string& job : fetchedJobLogs_) {
        DeleteCacheFile(logCache_.PathIfMade(JobLogFileName(job)));
    }
    logCache_.Remove();
}

void ManagerSession::DropJobLog(std::string_view job) {
    auto it = std::find(fetchedJobLogs_.begin(), fetchedJobLogs_.end(), job);
    if (it == fetchedJobLogs_.end()) {
        return;
    }
    if (const std::string path = logCache_.PathIfMade(JobLogFileName(job)); !path.empty()) {
        DeleteCacheFile(path);
    }
    fetchedJobLogs_.erase(it);
}
