#include "status_file.h"

#include "proto/records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Anything at the status file's place that is not a regular file (a named pipe, a directory,
// a device) is no status file. It is never opened in a way that can wait: a pipe without a
// writer would hold the window's only thread in open() or read() for good.
int OpenRegularFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1; // looked at first, so a pipe's writer never sees a reader come and go
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    // it may have been swapped for something else since
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LocalStatus DecodeLocalStatus(std::span<const uint8_t> bytes) {
    LocalStatusRecord record{};
    if (!bytes.empty()) {
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    }
    LocalStatus status;
    status.completed = record.completed;
    status.total = record.total;
    status.frame = record.frame;
    status.message = FieldText(record.message);
    return status;
}

std::optional<LocalStatus> ReadLocalStatus(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt; // not the file system's root
    }
    const std::string path = folder + "/" + kLocalStatusFileName;
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return std::nullopt;
    }
    uint8_t bytes[sizeof(LocalStatusRecord)];
    size_t n = 0;
    while (n < sizeof bytes) {
        const ssize_t got = read(fd, bytes + n, sizeof bytes - n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // the end, or a failure: what arrived is what the server left
        }
        n += static_cast<size_t>(got);
    }
    close(fd);
    return DecodeLocalStatus(std::span<const uint8_t>(bytes, n));
}

int64_t StatusPercentage(int32_t completed, int32_t total) {
    const double d = total <= 1 ? 1.0 : static_cast<double>(total);
    // at most 2^31 * 100 in magnitude: exact in a double and well inside 64 bits
    return static_cast<int64_t>(static_cast<double>(completed) * 100.0 / d);
}

std::string ProgramStatusFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return {};
    }
    return (exe.parent_path() / "Network").string();
}
