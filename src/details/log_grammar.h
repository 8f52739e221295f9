#pragma once
// The two log grammars as the program reads them: job log lines (kind, date, time, message
// with tags such as FR: and SR:) and server log lines (time stamp, kind, message). The log
// tabs show them; the report writer reads job logs with the same rules.

#include "details/tab_fills.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// At most this many characters of a line are taken at once, its line end included; a longer
// line is taken in pieces, each a line of its own.
inline constexpr size_t kLogLinePiece = 255;

// Calls `line` for each line of the file, cut at its line end (a carriage return before it is
// not part of the line). false when the file cannot be read.
bool ReadLogLines(const std::string& path, const std::function<void(std::string_view)>& line);

// Tagged values, found by the first occurrence of the tag anywhere in the line: a decimal
// number (0 when missing), a word up to the next white space, or the rest of the line.
int64_t TagNumber(std::string_view line, std::string_view tag);
std::string_view TagWord(std::string_view line, std::string_view tag);
std::string_view TagRest(std::string_view line, std::string_view tag);

// The row of a job log line, or none for a kind that is not shown. Label: the 19-character
// time stamp at column 4.
std::optional<DetailRow> JobLogRow(std::string_view line);
// The row of a server log line, or none: a line starting with a space or "-" continues the
// entry before it, and kinds other than INF, ERR, WRN and DBG are not shown.
std::optional<DetailRow> ServerLogRow(std::string_view line);
// The same into a row whose buffers are reused from line to line; false = no row.
bool JobLogRowInto(std::string_view line, DetailRow& out);
bool ServerLogRowInto(std::string_view line, DetailRow& out);
