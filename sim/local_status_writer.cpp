/*
 * Turns the state of one busy farm server into a fixed-size record and puts it on disk under a
 * fixed name. Write takes the record from Status, writes its raw bytes to a temporary file and
 * renames that over the status path. The server being followed is remembered between calls, so
 * successive records show the same server's frames until it falls idle.
 */
#include "local_status_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace sim {

// The temporary file lies in the same directory because rename works only within one file system;
// the process id keeps two simulators from sharing it.
LocalStatusWriter::LocalStatusWriter(std::string directory)
    : directory_(std::move(directory)), path_(directory_ + "/" + kLocalStatusFileName),
      temporary_(path_ + "." + std::to_string(getpid()) + ".tmp") {
    std::error_code ignored; // a directory that cannot be made shows in the first write
    std::filesystem::create_directories(directory_, ignored);
}

LocalStatusWriter::~LocalStatusWriter() {
    unlink(path_.c_str());
    unlink(temporary_.c_str());
}

LocalStatusRecord LocalStatusWriter::Status(const Farm& farm) {
    LocalStatusRecord status{};
    const auto& servers = farm.Servers();
    // The bounds test also covers a farm with no servers.
    if (server_ >= servers.size() || servers[server_].busyJob == 0) {
        for (size_t s = 0; s < servers.size(); ++s) {
            if (servers[s].busyJob != 0) {
                server_ = s;
                break;
            }
        }
    }
    if (server_ >= servers.size() || servers[server_].busyJob == 0) {
        SetFieldText(status.message, "Waiting for a frame to render");
        return status;
    }
    const SimServer& server = servers[server_];
    std::string_view job;
    for (const SimJob& j : farm.Jobs()) {
        if (j.record.jobId == server.busyJob) {
            job = FieldText(j.record.name);
        }
    }
    // Never negative, since clamp needs its upper bound at or above zero. A frame from 100 to 130
    // at time 112.5 gives completed 12500 and total 30000.
    const double total = std::max(0.0, server.frameEnd - server.frameStart);
    const double done = std::clamp(farm.Now() - server.frameStart, 0.0, total);
    status.completed = static_cast<int32_t>(std::lround(done * 1000.0));
    status.total = static_cast<int32_t>(std::lround(total * 1000.0));
    status.frame = server.frame;
    SetFieldText(status.message,
                 "Rendering frame " + std::to_string(server.frame) + " of " + std::string(job));
    return status;
}

bool LocalStatusWriter::Write(const Farm& farm, std::string& error) {
    const LocalStatusRecord status = Status(farm);
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary_ + ": " + std::strerror(errno);
        return false;
    }
    const ssize_t n = write(fd, &status, sizeof status);
    // Kept here because close may overwrite errno before the message is built.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (n != static_cast<ssize_t>(sizeof status) || !closed) {
        error = temporary_ + ": " +
                (n < 0                                      ? std::strerror(writeErrno)
                 : n != static_cast<ssize_t>(sizeof status) ? "short write"
                                                            : std::strerror(errno));
        unlink(temporary_.c_str());
        return false;
    }
    // a reader opens either the old file or the new one, never half of one
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(errno);
        unlink(temporary_.c_str());
        return false;
    }
    return true;
}

} // namespace sim
