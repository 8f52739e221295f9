#pragma once
// Names of the local log cache files. A job's name comes from the manager and may hold
// anything: used as it stands it could point outside the working directory ("../x", "/etc/x",
// "a/b"), collide with another job's file, or be a server's ("10.0.0.11" would append to the
// log of the server 10.0.0.11, and each would count the other's lines). Ordinary names keep
// "name.log"; any other name is escaped into a plain file name, the same way for creating,
// reading and deleting, and no two job names, nor a job and a server, share a file.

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

// Lines held, as the manager counts them: 0 when the file cannot be read, else the number of
// reads of at most 511 characters it takes, at least 1. The count of each file is remembered
// with its mark, so a file that only grew since it was last counted costs only what was added.
int32_t CountLogLines(const std::string& path);

// Deletes the cache file at `path`; anything else of that name (a directory) is left alone.
void DeleteCacheFile(const std::string& path);
