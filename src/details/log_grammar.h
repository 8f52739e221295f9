#pragma once
// The two log grammars as the program reads them: job log lines (kind, date, time, message
// with tags such as FR: and SR:) and server log lines (time stamp, kind, message). The log
// tabs show them; the report writer reads job logs with the same rules.

#include "details/tab_fills.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// At most this many characters of a line are taken at once, its line end included; a longer
// line is taken in pieces, each a line of its own.
inline constexpr size_t kLogLinePiece = 255;

// A text taken from a line (a row's value, a server name, an error text) is cut to this.
inline constexpr size_t kLogTextLimit = 127;

// Columns of a job log line: kind 0-2, date 4-13, time of day 15-22, message from 24.
inline constexpr size_t kJobLogDate = 4;
inline constexpr size_t kJobLogDateLength = 10;
inline constexpr size_t kJobLogTime = 15;
inline constexpr size_t kJobLogTimeLength = 8;
inline constexpr size_t kJobLogMessage = 24;
// The details view takes date and time together as one time stamp.
inline constexpr size_t kJobLogStampLength = 19;

// Up to `count` characters of `line` from column `from`; empty when the line ends before it.
std::string_view LogColumn(std::string_view line, size_t from,
                           size_t count = std::string_view::npos);

// The piece of a log that starts `bytes`: its length, its line end included, and whether it is
// whole (it ends in a line end or holds kLogLinePiece characters). A piece that is not whole
// is one only at the end of the file; before that, more bytes decide where it ends.
struct LogPiece {
    size_t length;
    bool whole;
};
LogPiece NextLogPiece(std::string_view bytes);
// A piece as a line: its line end, and a carriage return before it, taken off.
std::string_view LogPieceLine(std::string_view piece);

// Calls `line` for each line of the file, cut at its line end (a carriage return before it is
// not part of the line). false when the file cannot be read.
bool ReadLogLines(const std::string& path, const std::function<void(std::string_view)>& line);
// The same from a file already open, from where it stands to its end; false on a read error.
bool ReadLogLines(std::FILE* file, const std::function<void(std::string_view)>& line);

// Tagged values, found by the first occurrence of the tag anywhere in the line: a decimal
// number (0 when missing), a word up to the next white space, or the rest of the line.
int64_t TagNumber(std::string_view line, std::string_view tag);
std::string_view TagWord(std::string_view line, std::string_view tag);
std::string_view TagRest(std::string_view line, std::string_view tag);

// What an ERR line of a job log says, as the log tab shows it: the frame ("FR:", 0 when
// missing), the server's name ("SR:") and the error text ("ER:", the rest of the line), the
// two texts cut to kLogTextLimit, and the line's 19-character time stamp at column 4 as it
// stands (fewer characters on a short line). The views point into the line.
struct JobLogError {
    int64_t frame = 0;
    std::string_view server;
    std::string_view error;
    std::string_view stamp;
};
// false for a line of another kind.
bool ReadJobLogError(std::string_view line, JobLogError& out);

// The row of a job log line, or none for a kind that is not shown. Label: the 19-character
// time stamp at column 4.
std::optional<DetailRow> JobLogRow(std::string_view line);
// The row of a server log line, or none: a line starting with a space or "-" continues the
// entry before it, and kinds other than INF, ERR, WRN and DBG are not shown.
std::optional<DetailRow> ServerLogRow(std::string_view line);
// The same into a row whose buffers are reused from line to line; false = no row.
bool JobLogRowInto(std::string_view line, DetailRow& out);
bool ServerLogRowInto(std::string_view line, DetailRow& out);
// Whether a line makes a row, without building it: the test the row functions make.
bool JobLogLineShown(std::string_view line);
bool ServerLogLineShown(std::string_view line);

// One of the two grammars as the log tab uses it: which lines make rows, and their rows.
struct LogGrammar {
    bool (*shown)(std::string_view line);
    bool (*row)(std::string_view line, DetailRow& out);
};
inline constexpr LogGrammar kJobLogGrammar{JobLogLineShown, JobLogRowInto};
inline constexpr LogGrammar kServerLogGrammar{ServerLogLineShown, ServerLogRowInto};
