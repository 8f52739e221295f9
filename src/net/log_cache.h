#pragma once
// Names of the local log cache files. A job's name comes from the manager and may hold
// anything: used as it stands it could point outside the working directory ("../x", "/etc/x",
// "a/b"), collide with another job's file, or be a server's ("10.0.0.11" would append to the
// log of the server 10.0.0.11, and each would count the other's lines). Ordinary names keep
// "name.log"; any other name is escaped into a plain file name, the same way for creating,
// reading and deleting, and no two job names, nor a job and a server, share a file.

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

// Lines held, as the manager counts them: 0 when the file cannot be read, else the number of
// reads of at most 511 characters it takes, at least 1. One pass over the file.
int32_t CountLogLines(const std::string& path);

// Deletes the cache file at `path`; anything else of that name (a directory) is left alone.
void DeleteCacheFile(const std::string& path);
