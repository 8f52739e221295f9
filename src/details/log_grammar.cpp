/*
 * Cuts job and server logs into lines and turns those lines into rows of a label and a value.
 * NextLogPiece cuts a buffer the caller holds, ReadLogLines streams a file, and both end a piece
 * at a line feed or at kLogLinePiece bytes. A line's kind decides whether it has a row; fixed
 * columns and tags such as "FR:" supply the text. No state is kept between calls.
 */
#include "log_grammar.h"

#include "details/formatters.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class JobKind { None, Ini, Inf, Prg, Err };

JobKind JobLogKind(std::string_view line) {
    const std::string_view kind = line.substr(0, 3);
    return kind == "INI"   ? JobKind::Ini
           : kind == "INF" ? JobKind::Inf
           : kind == "PRG" ? JobKind::Prg
           : kind == "ERR" ? JobKind::Err
                           : JobKind::None;
}

// The value's prefix of a server log line's kind, or null for a line that is not shown.
const char* ServerLogPrefix(std::string_view line) {
    if (line.empty() || line[0] == ' ' || line[0] == '-') {
        return nullptr;
    }
    // Columns count from 0: the kind stands in 20 to 22, so a line shorter than 23 characters
    // gives null.
    const std::string_view kind = LogColumn(line, 20, 3);
    return kind == "INF"   ? "Info: "
           : kind == "ERR" ? "Error: "
           : kind == "WRN" ? "Warning: "
           : kind == "DBG" ? "Debug: "
                           : nullptr;
}

} // namespace

// Without a line feed a piece is whole only once it fills kLogLinePiece, as more bytes may still
// finish it. A line of exactly kLogLinePiece characters gives two pieces: its text, then the line
// end alone, which reads as an empty line.
LogPiece NextLogPiece(std::string_view bytes) {
    const std::string_view span = bytes.substr(0, kLogLinePiece);
    const size_t nl = span.find('\n');
    if (nl != std::string_view::npos) {
        return {nl + 1, true};
    }
    return {span.size(), span.size() == kLogLinePiece};
}

// A carriage return goes only together with a line feed; at the end of a piece cut by length it is
// kept.
std::string_view LogPieceLine(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') {
        piece.remove_suffix(1);
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
    }
    return piece;
}

std::string_view LogColumn(std::string_view line, size_t from, size_t count) {
    // substr throws when it starts beyond the end, so a short line is caught first.
    return from >= line.size() ? std::string_view() : line.substr(from, count);
}

bool ReadLogLines(const std::string& path, const std::function<void(std::string_view)>& line) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    return file && ReadLogLines(file.get(), line);
}

// The view given to line points into buffer or pending and holds only during the call. A last line
// without its line end is passed on too, and lines read before an error have already been
// delivered when false is returned.
bool ReadLogLines(std::FILE* file, const std::function<void(std::string_view)>& line) {
    std::string pending; // a piece that began in an earlier chunk
    char buffer[65536];
    auto emit = [&](std::string_view piece) {
        if (!piece.empty() && piece.back() == '\n') {
            piece.remove_suffix(1);
            if (!piece.empty() && piece.back() == '\r') {
                piece.remove_suffix(1);
            }
        }
        line(piece);
    };
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        std::string_view chunk(buffer, n);
        while (!chunk.empty()) {
            // Never 0, as pending is emptied once it reaches kLogLinePiece. With 10 bytes pending
            // the piece may take kLogLinePiece - 10 more, so chunk borders do not move the cuts.
            const size_t room = kLogLinePiece - pending.size();
            const std::string_view span = chunk.substr(0, room);
            const size_t nl = span.find('\n');
            const size_t take = nl != std::string_view::npos ? nl + 1 : span.size();
            const bool complete = nl != std::string_view::npos || take == room;
            if (complete && pending.empty()) {
                emit(chunk.substr(0, take)); // the common case: no copy
            } else if (complete) {
                // Joining before emit also brings together a carriage return and line feed that
                // two chunks split.
                pending.append(chunk.substr(0, take));
                emit(pending);
                pending.clear();
            } else {
                pending.append(span);
            }
            chunk.remove_prefix(take);
        }
    }
    if (!pending.empty()) {
        emit(pending);
    }
    return std::ferror(file) == 0;
}

// Reads after the first place the tag occurs: "FR: -12" gives -12. A missing tag or no digits
// gives 0.
int64_t TagNumber(std::string_view line, std::string_view tag) {
    const size_t at = line.find(tag);
    if (at == std::string_view::npos) {
        return 0;
    }
    std::string_view v = line.substr(at + tag.size());
    size_t i = 0;
    while (i < v.size() && IsSpace(v[i])) {
        ++i;
    }
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    int64_t n = 0;
    // Stopping once n reaches 2^40 keeps the product from overflowing: of sixteen nines, thirteen
    // are taken and the rest ignored.
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < (int64_t{1} << 40);
         ++i) {
        n = n * 10 + (v[i] - '0');
    }
    return negative ? -n : n;
}

// Unlike TagNumber it skips no space: "SR:node1 FR:12" gives "node1", but a space right after the
// tag gives an empty word.
std::string_view TagWord(std::string_view line, std::string_view tag) {
    const size_t at = line.find(tag);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view v = line.substr(at + tag.size());
    size_t end = 0;
    while (end < v.size() && !IsSpace(v[end])) {
        ++end;
    }
    return v.substr(0, end);
}

// Later tags are part of the result, so the tag asked for has to be the line's last.
std::string_view TagRest(std::string_view line, std::string_view tag) {
    const size_t at = line.find(tag);
    return at == std::string_view::npos ? std::string_view() : line.substr(at + tag.size());
}

// A missing tag leaves the frame 0 or the text empty and still returns true, which is why Take
// checks the server itself. For a line of another kind out stays untouched.
bool ReadJobLogError(std::string_view line, JobLogError& out) {
    if (JobLogKind(line) != JobKind::Err) {
        return false;
    }
    out.frame = TagNumber(line, "FR:");
    out.server = TagWord(line, "SR:").substr(0, kLogTextLimit);
    out.error = TagRest(line, "ER:").substr(0, kLogTextLimit);
    out.stamp = LogColumn(line, kJobLogDate, kJobLogStampLength);
    return true;
}

bool JobLogLineShown(std::string_view line) {
    return JobLogKind(line) != JobKind::None;
}

bool JobLogRowInto(std::string_view line, DetailRow& out) {
    const JobKind kind = JobLogKind(line);
    if (kind == JobKind::None) {
        return false;
    }
    std::string& value = out.value;
    value.clear();
    if (kind == JobKind::Ini) {
        value = "Initialization";
    } else if (kind == JobKind::Inf) {
        value.assign(LogColumn(line, kJobLogMessage).substr(0, kLogTextLimit));
    } else if (kind == JobKind::Prg) {
        // "Frame %d completed by %s in %s.", put together by hand: it is most of a job's log
        const int64_t ms = TagNumber(line, "TM:");
        char frame[24];
        const auto end = std::to_chars(frame, frame + sizeof frame, TagNumber(line, "FR:")).ptr;
        value.append("Frame ").append(frame, end).append(" completed by ");
        value.append(TagWord(line, "SR:").substr(0, kLogTextLimit)).append(" in ");
        // A negative time would turn into a huge unsigned one, so it counts as 0.
        value.append(FormatDuration(ms < 0 ? 0 : static_cast<uint64_t>(ms))).append(".");
    } else {
        JobLogError error;
        ReadJobLogError(line, error);
        char frame[24];
        const auto end = std::to_chars(frame, frame + sizeof frame, error.frame).ptr;
        value.append("Server ").append(error.server);
        value.append(" failed frame ").append(frame, end).append(". ").append(error.error);
    }
    // Server name and error text are each within the limit, but joined they can exceed it.
    if (value.size() > kLogTextLimit) {
        value.resize(kLogTextLimit);
    }
    out.heading = false;
    out.label.assign(LogColumn(line, kJobLogDate, kJobLogStampLength));
    return true;
}

std::optional<DetailRow> JobLogRow(std::string_view line) {
    DetailRow row;
    return JobLogRowInto(line, row) ? std::optional<DetailRow>(std::move(row)) : std::nullopt;
}

bool ServerLogLineShown(std::string_view line) {
    return ServerLogPrefix(line) != nullptr;
}

bool ServerLogRowInto(std::string_view line, DetailRow& out) {
    const char* prefix = ServerLogPrefix(line);
    if (prefix == nullptr) {
        return false;
    }
    out.heading = false;
    // A line with a prefix has at least 23 characters, so the label is full, columns 0 to 18. The
    // text from column 25 on is empty when the line ends before it.
    out.label.assign(line.substr(0, 19));
    out.value.assign(prefix).append(LogColumn(line, 25));
    return true;
}

std::optional<DetailRow> ServerLogRow(std::string_view line) {
    DetailRow row;
    return ServerLogRowInto(line, row) ? std::optional<DetailRow>(std::move(row)) : std::nullopt;
}
