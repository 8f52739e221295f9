#include "log_cache.h"

#include "proto/log_lines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <csignal>
#include <ctime>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxFileName = 250; // below NAME_MAX, with ".log" added

bool Ordinary(unsigned char c) {
    return c >= 0x20 && c != 0x7f && c != '/' && c != '\\' && c != '%';
}

// Whether `name` followed by ".log" is the cache file of some server.
bool IsServerLogName(std::string_view name) {
    uint32_t id = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at == name.size() || name[at++] != '.')) {
            return false;
        }
        uint32_t value = 0;
        size_t digits = 0;
        for (; at < name.size() && digits < 4 && name[at] >= '0' && name[at] <= '9'; ++digits) {
            value = value * 10 + static_cast<uint32_t>(name[at++] - '0');
        }
        if (digits == 0 || value > 255) {
            return false;
        }
        id = id << 8 | value;
    }
    // leading zeros ("010.0.0.1") read as a number but are not how a server's file is named
    return at == name.size() && ServerLogFileName(id) == std::string(name) + ".log";
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

} // namespace

std::string JobLogFileName(std::string_view jobName) {
    bool plain = !jobName.empty() && jobName != "." && jobName != ".." &&
                 jobName.size() <= kMaxFileName && !IsServerLogName(jobName);
    for (unsigned char c : jobName) {
        plain = plain && Ordinary(c);
    }
    if (plain) {
        return std::string(jobName) + ".log";
    }
    std::string escaped = jobName.empty() ? "%" : "";
    char hex[4];
    for (unsigned char c : jobName) {
        if (Ordinary(c)) {
            escaped += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    if (escaped == "." || escaped == ".." || IsServerLogName(escaped)) {
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(escaped[0]));
        escaped = hex + escaped.substr(1);
    }
    if (escaped.size() > kMaxFileName) {
        // "%H" starts no other form: ordinary names have no '%', escapes are %XX in hex
        char tail[24];
        std::snprintf(tail, sizeof tail, "%%H%016llx",
                      static_cast<unsigned long long>(Fnv1a(jobName)));
        escaped = escaped.substr(0, kMaxFileName - 18) + tail;
    }
    return escaped + ".log";
}

std::string ServerLogFileName(uint32_t serverId) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u.log", (serverId >> 24) & 0xFF,
                  (serverId >> 16) & 0xFF, (serverId >> 8) & 0xFF, serverId & 0xFF);
    return text;
}

namespace {

class Fd {
  public:
    explicit Fd(const std::string& path, int flags = O_RDONLY)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

struct CountedFile {
    FileReadMark mark;
    LogReadCounter counter;
};

// The one thread counts; the lock only keeps a stray second caller from corrupting the table.
std::mutex countedLock;
std::unordered_map<std::string, CountedFile> counted;
constexpr size_t kMaxCounted = 256; // files fetched in one run; past this, start over

} // namespace

int64_t ReadFileAt(int fd, char* data, size_t n, uint64_t offset) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, data + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return -1;
        }
        if (r == 0) {
            break;
        }
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
}

bool MarkFileRead(int fd, uint64_t end, FileReadMark& mark) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    mark.device = static_cast<uint64_t>(st.st_dev);
    mark.inode = static_cast<uint64_t>(st.st_ino);
    mark.end = end;
    const uint64_t length = std::min<uint64_t>(end, mark.tail.size());
    mark.tailLength = static_cast<uint32_t>(length);
    return ReadFileAt(fd, mark.tail.data(), length, end - length) == static_cast<int64_t>(length);
}

bool FileOnlyGrew(int fd, const FileReadMark& mark, uint64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    size = static_cast<uint64_t>(st.st_size);
    if (static_cast<uint64_t>(st.st_dev) != mark.device ||
        static_cast<uint64_t>(st.st_ino) != mark.inode || size < mark.end) {
        return false;
    }
    std::array<char, 64> now{};
    return ReadFileAt(fd, now.data(), mark.tailLength, mark.end - mark.tailLength) ==
               static_cast<int64_t>(mark.tailLength) &&
           std::memcmp(now.data(), mark.tail.data(), mark.tailLength) == 0;
}

namespace {

// Brings `next` to the end of the open file `fd` at `path`, going on from what was remembered of
// it while the file only grew since; `end` gets the offset counted to. The remembered count is
// forgotten: the caller remembers the new one. false when the file cannot be read.
bool CountToEnd(int fd, const std::string& path, CountedFile& next, uint64_t& end) {
    uint64_t size = 0;
    if (auto it = counted.find(path);
        it != counted.end() && FileOnlyGrew(fd, it->second.mark, size)) {
        next = it->second;
    }
    counted.erase(path);
    uint64_t at = next.mark.end;
    std::vector<char> buffer(65536);
    for (int64_t n; (n = ReadFileAt(fd, buffer.data(), buffer.size(), at)) != 0;) {
        if (n < 0) {
            return false; // a directory opens for reading but cannot be read
        }
        next.counter.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
    end = at;
    return true;
}

void Remember(int fd, const std::string& path, CountedFile& next, uint64_t end) {
    if (MarkFileRead(fd, end, next.mark)) {
        if (counted.size() >= kMaxCounted) {
            counted.clear();
        }
        counted.emplace(path, next);
    }
}

enum class Cut { Failed, Removed, Kept };

// Cuts the open file `fd` at `path`, which `counter` counted to `end`, back to the end of its
// last complete read; `end` gets where the file now ends. A file left empty is removed: it
// would be counted as 1 line held, and the log's first line never sent. Failed: the file could
// not be cut, and is as it was.
Cut CutToCompleteReads(int fd, const std::string& path, LogReadCounter& counter, uint64_t& end) {
    const uint64_t keep = end - counter.PendingBytes();
    if (keep < end && ::ftruncate(fd, static_cast<off_t>(keep)) != 0) {
        return Cut::Failed;
    }
    if (keep == 0) {
        ::unlink(path.c_str());
        end = 0;
        return Cut::Removed;
    }
    counter.DropPending();
    end = keep;
    return Cut::Kept;
}

} // namespace

int32_t CountLogLines(const std::string& path) {
    const std::lock_guard lock(countedLock);
    const Fd file(path);
    CountedFile next;
    uint64_t end = 0;
    if (file.Get() < 0 || !CountToEnd(file.Get(), path, next, end)) {
        counted.erase(path);
        return 0;
    }
    Remember(file.Get(), path, next, end);
    const int64_t reads = next.counter.Reads();
    return reads < 1 ? 1 : reads > INT32_MAX ? INT32_MAX : static_cast<int32_t>(reads);
}

namespace {

std::mutex watchersLock;
std::vector<LogAppendWatcher*> watchers;

template <typename Tell>
void TellWatchers(Tell&& tell) {
    const std::lock_guard lock(watchersLock);
    for (LogAppendWatcher* w : watchers) {
        tell(*w);
    }
}

} // namespace

void WatchLogAppends(LogAppendWatcher& watcher) {
    const std::lock_guard lock(watchersLock);
    watchers.push_back(&watcher);
}

void UnwatchLogAppends(LogAppendWatcher& watcher) {
    const std::lock_guard lock(watchersLock);
    watchers.erase(std::remove(watchers.begin(), watchers.end(), &watcher), watchers.end());
}

LogAppend::LogAppend(std::string path, LogKind kind) : path_(std::move(path)) {
    // read as well as written: the watchers and the mark of the count read what is appended
    fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    const bool readable = fd_ >= 0;
    if (!readable) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    }
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return; // appended to, if open, but neither counted nor watched
    }
    end_ = static_cast<uint64_t>(st.st_size);
    {
        const std::lock_guard lock(countedLock);
        uint64_t size = 0;
        if (auto it = counted.find(path_); it != counted.end() && readable &&
                                           FileOnlyGrew(fd_, it->second.mark, size) &&
                                           size == it->second.mark.end) {
            counter_ = it->second.counter;
            counting_ = true;
        } else {
            counting_ = readable && end_ == 0;
        }
        // while the receive goes on, the file is not what was counted
        counted.erase(path_);
    }
    if (readable) {
        watched_ = true;
        TellWatchers([&](LogAppendWatcher& w) { w.AppendBegins(path_, kind, fd_, end_); });
    }
}

LogAppend::~LogAppend() {
    if (fd_ >= 0) {
        Finish(false);
        ::close(fd_);
    }
}

bool LogAppend::Append(const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        const std::string_view part(data, static_cast<size_t>(w));
        if (counting_) {
            counter_.Feed(part);
        }
        end_ += part.size();
        if (watched_) {
            TellWatchers([&](LogAppendWatcher& watcher) { watcher.Appended(part); });
        }
        data += w;
        n -= part.size();
    }
    return true;
}

void LogAppend::Finish(bool whole) {
    if (finished_ || fd_ < 0) {
        return;
    }
    finished_ = true;
    bool removed = false;
    if (!whole && counting_) {
        const Cut cut = CutToCompleteReads(fd_, path_, counter_, end_);
        counting_ = cut != Cut::Failed; // failed: the next count reads the file as it is
        removed = cut == Cut::Removed;
    } else if (!whole) {
        CutLogToCompleteLines(path_);
        struct stat st {};
        removed = ::stat(path_.c_str(), &st) != 0;
        end_ = removed ? 0 : static_cast<uint64_t>(st.st_size);
    }
    struct stat st {};
    // nothing but this receive writes to the run's own folder; should anything have, the file
    // is counted afresh next time
    const bool asAppended =
        !removed && ::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) == end_;
    if (counting_ && asAppended) {
        const std::lock_guard lock(countedLock);
        CountedFile next;
        next.counter = counter_;
        Remember(fd_, path_, next, end_);
    }
    if (watched_) {
        const uint64_t size = asAppended || removed ? end_ : static_cast<uint64_t>(st.st_size);
        TellWatchers([&](LogAppendWatcher& w) { w.AppendEnds(fd_, size); });
    }
}

void CutLogToCompleteLines(const std::string& path) {
    const std::lock_guard lock(countedLock);
    const Fd file(path, O_RDWR);
    CountedFile next;
    uint64_t end = 0;
    if (file.Get() < 0 || !CountToEnd(file.Get(), path, next, end)) {
        counted.erase(path);
        return;
    }
    // not cut: the count is forgotten, and the next one reads the file as it is
    if (CutToCompleteReads(file.Get(), path, next.counter, end) == Cut::Kept) {
        Remember(file.Get(), path, next, end);
    }
}

namespace {

constexpr std::string_view kFolderPrefix = ".ovra-cache-";
constexpr size_t kFolderRandom = 6; // mkdtemp's XXXXXX
constexpr time_t kAbandonedAfter = 60;

// The process number in a cache folder's name, or 0 for a name that is not one.
pid_t FolderPid(std::string_view name) {
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) {
        return 0;
    }
    name.remove_prefix(kFolderPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
        name.size() != dash + 1 + kFolderRandom) {
        return 0;
    }
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dash + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return 0;
        }
    }
    return pid;
}

// Deletes everything but directories in the open folder `dir`.
void DeleteFilesIn(int dir) {
    const int listing = ::dup(dir);
    if (listing < 0) {
        return;
    }
    DIR* d = ::fdopendir(listing);
    if (d == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(d);
    for (const std::string& name : names) {
        ::unlinkat(dir, name.c_str(), 0); // a directory refuses, and stays
    }
}

bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

LogCache::~LogCache() {
    Remove();
}

std::string LogCache::PathFor(std::string_view fileName) {
    if (folder_.empty()) {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec) {
            return {};
        }
        std::string name =
            (cwd / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-")).string() +
            std::string(kFolderRandom, 'X');
        if (::mkdtemp(name.data()) == nullptr) {
            return {};
        }
        lock_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // held for the run; a start that looks at the folder meanwhile lets go at once
        if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
            if (lock_ >= 0) {
                ::close(lock_);
                lock_ = -1;
            }
            ::rmdir(name.c_str());
            return {};
        }
        folder_ = std::move(name);
    }
    return PathIfMade(fileName);
}

std::string LogCache::PathIfMade(std::string_view fileName) const {
    return folder_.empty() ? std::string() : folder_ + "/" + std::string(fileName);
}

void LogCache::Remove() {
    if (folder_.empty()) {
        return;
    }
    DeleteFilesIn(lock_);
    ::rmdir(folder_.c_str()); // fails, and the folder stays, if someone put a directory in it
    ::close(lock_);
    lock_ = -1;
    folder_.clear();
}

void LogCache::RemoveAbandoned(const std::string& directory) {
    const int parent = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        return;
    }
    std::vector<std::pair<std::string, pid_t>> candidates;
    if (const int listing = ::dup(parent); listing >= 0) {
        if (DIR* d = ::fdopendir(listing)) {
            while (const dirent* e = ::readdir(d)) {
                if (const pid_t pid = FolderPid(e->d_name); pid > 0) {
                    candidates.emplace_back(e->d_name, pid);
                }
            }
            ::closedir(d);
        } else {
            ::close(listing);
        }
    }
    for (const auto& [name, pid] : candidates) {
        // never through a symbolic link, never another user's folder
        const int dir =
            ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) {
            continue;
        }
        struct stat st {};
        const bool ours = ::fstat(dir, &st) == 0 && st.st_uid == ::geteuid();
        // a running client holds its folder's lock
        if (ours && ::flock(dir, LOCK_EX | LOCK_NB) == 0) {
            // its process may be one that has just made it and not locked it yet
            const bool abandoned =
                !ProcessRuns(pid) || std::time(nullptr) - st.st_mtime > kAbandonedAfter;
            if (abandoned) {
                DeleteFilesIn(dir);
                ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            }
        }
        ::close(dir);
    }
    ::close(parent);
}

void DeleteCacheFile(const std::string& path) {
    ::unlink(path.c_str()); // never rmdir, as remove() would for an empty directory
}
