// ManagerSession's log transfer: GLOG and MLOG bring only what follows the lines the cache
// already holds, and the text is appended to the cache file in chunks through one buffer.

#include "log_cache.h"
#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int32_t kChunk = 32000;
// A log larger than this in one reply is taken as a broken stream, not as text.
constexpr int32_t kMaxLogReply = 256 * 1024 * 1024;
} // namespace

int ManagerSession::ReceiveLog(const std::string& path) {
    int32_t n = 0;
    if (!ReceiveCount(n, kMaxLogReply, "log size") || n == 0) {
        return 0;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!file) {
        return 0;
    }
    std::vector<char> buffer(kChunk);
    for (int32_t left = n; left > 0;) {
        const int32_t part = std::min(left, kChunk);
        if (!Receive(buffer.data(), part, kExchangeTimeout)) {
            return 0; // what was appended stays, and counts as held next time
        }
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(part), file.get()) !=
            static_cast<size_t>(part)) {
            return 0;
        }
        left -= part;
    }
    return 1;
}

int ManagerSession::FetchJobLog(std::string_view job, std::string& path) {
    path.clear();
    if (std::find(fetchedJobLogs_.begin(), fetchedJobLogs_.end(), job) == fetchedJobLogs_.end()) {
        fetchedJobLogs_.emplace_back(job);
    }
    path = JobLogFileName(job);
    const auto request = BuildGLOG(job, CountLogLines(path));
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
    path = it->fileName;
    const auto request = BuildMLOG(server, CountLogLines(path));
    if (Send(request.data(), static_cast<int>(request.size()), kExchangeTimeout)) {
        ReceiveLog(path);
    }
}

void ManagerSession::DeleteCachedLogs() {
    for (const ServerLogEntry& e : fetchedServerLogs_) {
        if (!e.fileName.empty()) {
            std::remove(e.fileName.c_str());
        }
    }
    for (const std::string& job : fetchedJobLogs_) {
        if (!job.empty()) {
            std::remove(JobLogFileName(job).c_str());
        }
    }
}
