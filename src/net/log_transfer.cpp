// ManagerSession's log transfer: GLOG and MLOG bring only what follows the lines the cache
// already holds, and the text is appended to the cache file in chunks through one buffer. What
// is appended is counted on the way (and shown to the log tab's index), so the next request's
// count of lines held costs nothing, however long the log. A transfer cut short leaves the file
// ending at a complete line, so the next one goes on from the first byte missing. The files are
// in the run's cache folder (LogCache), never among the user's own.

#include "log_cache.h"
#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>
#include <cstdint>
#include <vector>

int ManagerSession::ReceiveLog(const std::string& path, LogKind kind) {
    // Any size is honest: the text passes through one buffer, so a long log costs no memory.
    int32_t n = 0;
    if (!ReceiveCount(n, INT32_MAX, "log size") || n == 0) {
        return 0;
    }
    // A cache that cannot take the text still reads all of it off the stream: left unread, the
    // rest of the log would be taken for the replies that follow.
    LogAppend file(path, kind);
    bool written = file.Opened();
    bool received = true;
    std::vector<char> buffer(kLogPart);
    for (int32_t left = n; left > 0 && received;) {
        const int32_t part = std::min(left, kLogPart);
        received = Receive(buffer.data(), part, kExchangeTimeout);
        written = written && received && file.Append(buffer.data(), static_cast<size_t>(part));
        left -= part;
    }
    // What arrived of a transfer cut short usually ends inside a line, which would be counted
    // as held in full: the file is cut back to its last complete line.
    file.Finish(received && written);
    return received && written ? 1 : 0;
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
    return ReceiveLog(path, LogKind::Job);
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
        ReceiveLog(path, LogKind::Server);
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
