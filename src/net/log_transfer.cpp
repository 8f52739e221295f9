// ManagerSession's log transfer: GLOG and MLOG bring only what follows the lines the cache
// already holds, and the text is appended to the cache file in chunks through one buffer. The
// files are in the run's cache folder (LogCache), never among the user's own.

#include "log_cache.h"
#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int32_t kChunk = 32000;
} // namespace

int ManagerSession::ReceiveLog(const std::string& path) {
    // Any size is honest: the text passes through one buffer, so a long log costs no memory.
    int32_t n = 0;
    if (!ReceiveCount(n, INT32_MAX, "log size") || n == 0) {
        return 0;
    }
    // A cache that cannot take the text still reads all of it off the stream: left unread,
    // the rest of the log would be taken for the replies that follow.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    bool written = file != nullptr;
    std::vector<char> buffer(kChunk);
    for (int32_t left = n; left > 0;) {
        const int32_t part = std::min(left, kChunk);
        if (!Receive(buffer.data(), part, kExchangeTimeout)) {
            return 0; // what was appended stays, and counts as held next time
        }
        written = written && std::fwrite(buffer.data(), 1, static_cast<size_t>(part), file.get()) ==
                                 static_cast<size_t>(part);
        left -= part;
    }
    return written && std::fflush(file.get()) == 0 ? 1 : 0;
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
