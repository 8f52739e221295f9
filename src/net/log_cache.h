#pragma once
// The local log cache: the folder of one run's cache files, and their names.
//
// The files live in a folder the run makes for itself in the working directory, never beside
// the user's own files: a job named "pre" must not append to, count or delete a pre.log the
// user had there. The folder is unique to the run, so two clients started in one directory do
// not share files, and goes with its files at exit; a later start removes any such folder a
// crashed run left behind.
//
// Names of the files. A job's name comes from the manager and may hold
// anything: used as it stands it could point outside the working directory ("../x", "/etc/x",
// "a/b"), collide with another job's file, or be a server's ("10.0.0.11" would append to the
// log of the server 10.0.0.11, and each would count the other's lines). Ordinary names keep
// "name.log"; any other name is escaped into a plain file name, the same way for creating,
// reading and deleting, and no two job names, nor a job and a server, share a file.

#include "proto/log_lines.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// "name.log" for a name of ordinary characters; otherwise every byte that is not is written
// %XX ('%' itself included, so an escaped name never equals an ordinary one), and a name too
// long for a file name is cut and given a hash of the whole name. A name a server's file
// could have has its first character written %XX.
std::string JobLogFileName(std::string_view jobName);

// The server's id as a dotted IPv4 address in network order, then ".log".
std::string ServerLogFileName(uint32_t serverId);

// Reads up to `n` bytes at `offset` of the open file `fd`, fewer only at its end: the number
// read, or -1 on an error.
int64_t ReadFileAt(int fd, char* data, size_t n, uint64_t offset);

// What a reader keeps of a file it read up to `end`, to tell next time whether the file only
// grew at its end since: the same file (device and inode), no shorter, and the last bytes it
// read still the same. Our cache files only ever grow by appending; a file replaced, cut or
// rewritten fails the check and is read again from its start.
struct FileReadMark {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t end = 0;
    std::array<char, 64> tail{};
    uint32_t tailLength = 0;
};
// The mark of the open file `fd` read up to `end`; false when those bytes cannot be read.
bool MarkFileRead(int fd, uint64_t end, FileReadMark& mark);
// Whether `fd` is the file `mark` was taken of, changed since only by bytes added after its
// end; `size` gets the file's size.
bool FileOnlyGrew(int fd, const FileReadMark& mark, uint64_t& size);

// The run's cache folder, ".ovra-cache-<pid>-<random>" in the working directory, made (with
// mkdtemp, so for this user only) when the first log is fetched. The run holds an exclusive
// lock on the folder while it lasts: that is how a later start tells a folder left by a crash
// (nobody holds its lock) from one a running client still uses.
class LogCache {
  public:
    LogCache() = default;
    ~LogCache(); // removes the folder if it is still there
    LogCache(const LogCache&) = delete;
    LogCache& operator=(const LogCache&) = delete;

    // The full path of the cache file `fileName`, the folder made first if need be; empty
    // when no folder can be made (a working directory we may not write).
    std::string PathFor(std::string_view fileName);
    // The same without making the folder: empty when there is none.
    std::string PathIfMade(std::string_view fileName) const;
    const std::string& Folder() const { return folder_; }
    // Deletes the files in the folder, then the folder; the next PathFor makes a new one.
    void Remove();

    // Removes from `directory` the cache folders of runs that ended without removing theirs:
    // folders of this user and of the folder's name pattern whose lock nobody holds, and
    // whose process is gone or (its number taken by another process since) which have not
    // changed for a minute. Anything that is not such a folder is left alone.
    static void RemoveAbandoned(const std::string& directory);

  private:
    std::string folder_;
    int lock_ = -1; // the folder, open and locked
};

// Which of the two logs a cache file holds: a job's (GLOG) or a server's (MLOG).
enum class LogKind { Job, Server };

// Told what a receive appends to a cache file, as it reaches the file, by a reader of the cache
// that would otherwise read the text back afterwards (the log tab's index of a log's rows).
// Watchers are told in the order they began to watch, on the one thread that receives.
class LogAppendWatcher {
  public:
    virtual ~LogAppendWatcher() = default;
    // A receive into the cache file `path` of a `kind` log begins. The file is open as `fd`
    // for reading too, and holds `size` bytes.
    virtual void AppendBegins(const std::string& path, LogKind kind, int fd, uint64_t size) = 0;
    // The next bytes, now in the file after all those before.
    virtual void Appended(std::string_view bytes) = 0;
    // The receive is over and the file, still open as `fd`, holds `size` bytes: fewer than were
    // appended when a transfer cut short was cut back to its last complete read, and 0 when
    // that left nothing and the file was removed.
    virtual void AppendEnds(int fd, uint64_t size) = 0;
};
void WatchLogAppends(LogAppendWatcher& watcher);
void UnwatchLogAppends(LogAppendWatcher& watcher);

// One receive's appending to a cache file, opened for appending (created when missing) for as
// long as it lives. What reaches the file is counted on from the lines the file was counted to
// hold when the receive began, and shown to the watchers, so that neither the next
// CountLogLines nor the log tab reads the text back.
class LogAppend {
  public:
    LogAppend(std::string path, LogKind kind);
    ~LogAppend(); // closes the file; a receive not finished is finished as cut short
    LogAppend(const LogAppend&) = delete;
    LogAppend& operator=(const LogAppend&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // false when the file takes less than all of it: a full disk, or a file-size limit (EFBIG,
    // the program ignoring SIGXFSZ). What it took is exactly what the file holds, and counted.
    bool Append(const char* data, size_t n);
    // The receive is over: `whole` when all its text arrived and reached the file. Otherwise the
    // file is cut back to its last complete read, as CutLogToCompleteLines does.
    void Finish(bool whole);

  private:
    std::string path_;
    int fd_ = -1;
    bool finished_ = false;
    bool counting_ = false; // the count of the file before the receive is known
    bool watched_ = false;  // the watchers were told the receive began
    uint64_t end_ = 0;      // the file's size: what it held, and what this receive appended
    LogReadCounter counter_;
};

// Lines held, as the manager counts them: 0 when the file cannot be read, else the number of
// reads of at most 511 characters it takes, at least 1. The count of each file is remembered
// with its mark, so a file that only grew since it was last counted costs only what was added;
// a receive (LogAppend) leaves the count of what it appended, so the next count costs nothing.
int32_t CountLogLines(const std::string& path);

// After a transfer that was cut short: cuts the cache file at `path` back to the end of its
// last complete read, and removes it when that leaves nothing. The reads it holds are then all
// whole, so the next request counts exactly them and the manager sends the rest of the log from
// the first byte missing. Kept as it stood, a read cut short would be counted as held like a
// whole one: the manager would never send its rest, and the next text would join onto it. A
// read is complete once it ended at a line end or holds 511 characters, but not while the CR
// the file ends with could still begin a CR LF.
void CutLogToCompleteLines(const std::string& path);

// Deletes the cache file at `path`; anything else of that name (a directory) is left alone.
void DeleteCacheFile(const std::string& path);
