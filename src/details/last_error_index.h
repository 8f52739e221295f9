#pragma once
// LastErrorIndex: the last error a job log holds for each server, for the words a failed
// server is shown with ("Failed rendering: frame 12, Out of memory while loading textures,
// 2026/12/21 04:03:00"). A log of a million lines is read once; the cache file only ever grows
// by appending, so every later look reads just the bytes added since, however often a tool tip
// asks.
//
// Servers are matched as the program matches them everywhere else: by name, with A-Z folded
// to a-z (FoldServerName), so "NODE1" in a log is the server the tree shows as "node1", and of
// two names that differ only in case the later line wins for both. A name is taken from a line
// as the log tab shows it, cut to kLogTextLimit characters, and so is the name asked for.

#include "details/log_grammar.h"
#include "net/log_cache.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// What a server's last ERR line said.
struct LastError {
    int64_t frame = 0; // "FR:", 0 when the line has none
    std::string error; // "ER:" to the end of the line, cut to kLogTextLimit; may be empty
    std::string stamp; // columns 4 to 22 as the line has them, fewer on a short line
    bool operator==(const LastError&) const = default;
};

class LastErrorIndex {
  public:
    struct Update {
        bool readable = false;
        // Read from the file's start: the first look, or a file that was cut back, replaced
        // or changed before the end of what had been read.
        bool fromStart = false;
        // Bytes of the log this look read (the check that the file only grew reads up to 64
        // more, which are not counted).
        uint64_t bytesRead = 0;
    };

    // Brings the index up to date with the job log cache file at `path`, in the log tab's
    // pieces (ReadLogLines): a line longer than kLogLinePiece is taken as several. A last line
    // without its line end is left for a later look, which reads it again once it is whole.
    // A file that cannot be read empties the index.
    Update Refresh(const std::string& path);
    void Clear();

    // The last error of the server `name`, or null when no ERR line names it. Valid until the
    // next Refresh or Clear.
    const LastError* Find(std::string_view name) const;
    // Where the next look goes on reading: the end of the last whole piece read.
    uint64_t Offset() const { return offset_; }
    const std::string& Path() const { return path_; }

    // At most this many servers are remembered: a log that names more (a farm has a few
    // thousand at most) cannot make the index grow without bound; names beyond it are passed
    // over.
    static constexpr size_t kMaxServers = size_t{1} << 16;

  private:
    void Take(std::string_view line);

    std::string path_;
    uint64_t offset_ = 0;
    FileReadMark mark_;
    std::unordered_map<std::string, LastError> errors_; // by folded name
};

// The words for a server's state within an active job: the state's own text (as the
// "Server status" row has it) and, for "Failed rendering" and "Failed connection" with a last
// error known, ": frame N, " the error text ", " and the time stamp as the log writes it. An
// empty error text or time stamp is left out with its comma. A state outside 10 to 17 gives
// an empty text, as AssignmentStateText does.
std::string ServerFailureText(int32_t assignmentState, const LastError* error);
