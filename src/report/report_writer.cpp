#include "report_writer.h"

#include "details/log_grammar.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

constexpr std::string_view kEol = "\r\n";

int Saturated(int64_t n) {
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

void AppendNumber(std::string& out, int64_t n) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

// "%f": to_chars never looks at the locale, so the decimal point stays a point.
void AppendFixed(std::string& out, double v) {
    char text[400]; // room for the widest double in fixed notation
    out.append(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr);
}

void AppendTime(std::string& out, const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    out.append(text);
}

// The labels take 20 columns, so every value starts in column 21.
std::string& Label(std::string& out, std::string_view label) {
    out.append(label).append(label.size() < 20 ? 20 - label.size() : 0, ' ');
    return out;
}

void AppendLongHeader(std::string& out, const JobRecord& job) {
    out.append("Vantar Report File").append(kEol).append(kEol);
    Label(out, "Job:").append(FieldText(job.name)).append(kEol);
    const std::string_view submitter = JobSubmitter(job);
    if (!submitter.empty()) {
        Label(out, "Submitted by:").append(submitter).append(kEol);
    }
    out.append(kEol);
    Label(out, "State:").append(JobStateText(job.state)).append(kEol);
    const std::pair<std::string_view, int32_t> numbers[] = {
        {"Frame start:", job.firstFrame},   {"Frame end:", job.lastFrame},
        {"Every Nth frame:", job.everyNth}, {"Output Width:", job.width},
        {"Output Height:", job.height},
    };
    for (const auto& [label, value] : numbers) {
        AppendNumber(Label(out, label), value);
        out.append(kEol);
    }
    AppendFixed(Label(out, "Pixel Aspect Ratio:"), job.pixelAspect);
    out.append(kEol);
    // a height of 0 has no ratio; dividing by it would write "inf" or "nan"
    Label(out, "Image Aspect Ratio:");
    if (job.height == 0) {
        out.append("N/A");
    } else {
        AppendFixed(out, static_cast<double>(job.width) / static_cast<double>(job.height));
    }
    out.append(kEol).append(kEol);
    AppendTime(Label(out, "Job Submission:"), job.submitted);
    out.append(kEol);
    Label(out, "Job Started:");
    if (job.started.wYear == 0) {
        out.append("Not Started");
    } else {
        AppendTime(out, job.started);
    }
    out.append(kEol);
    Label(out, "Job Finished:");
    if (job.state == kJobComplete) {
        AppendTime(out, job.finished);
    } else {
        out.append("Not Finished");
    }
    out.append(kEol).append(kEol);
}

char DelimiterChar(int delimiter) {
    switch (delimiter) {
    case kReportDelimiterTab:
        return '\t';
    case kReportDelimiterComma:
        return ',';
    case kReportDelimiterSpace:
        return ' ';
    default:
        return '\0';
    }
}

void AppendColumnLine(std::string& out, char delimiter) {
    const char* const columns[] = {"DATE", "TIME", "FRAME", "ELAPSED", "MEMORY", "SERVER"};
    for (const char* c : columns) {
        if (c != columns[0]) {
            out.push_back(delimiter);
        }
        out.append(c);
    }
    out.append(kEol);
}

void AppendRecordLine(std::string& out, const ProgressEntry& e, char delimiter, bool quotes) {
    char numbers[3][24];
    auto number = [&](int i, int v) {
        return std::string_view(numbers[i], std::to_chars(numbers[i], numbers[i] + 24, v).ptr);
    };
    const std::string_view fields[] = {
        e.date,
        e.time,
        number(0, e.frame),
        number(1, e.elapsed),
        number(2, e.memory),
        e.server.substr(0, kLogTextLimit),
    };
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) {
            out.push_back(delimiter);
        }
        first = false;
        if (quotes) {
            out.append(1, '"').append(f).append(1, '"');
        } else {
            out.append(f);
        }
    }
    out.append(kEol);
}

// The first whitespace-delimited word after "SR:". The log tab takes the word that starts
// right after the tag; a report names the server even when a blank stands before it.
std::string_view ServerWord(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const size_t at = line.find("SR:");
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view word = line.substr(at + 3);
    const size_t begin = word.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    word.remove_prefix(begin);
    return word.substr(0, word.find_first_of(kBlanks));
}

// Takes away what was written of a report that could not be written whole, when `path` still
// leads to the regular file opened as `opened` (through a symbolic link, the file it names).
// Anything else there, a device such as /dev/full above all, is left alone.
void RemovePartialReport(const std::string& path, const struct stat& opened) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    struct stat now {};
    if (!ec && ::lstat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        now.st_dev == opened.st_dev && now.st_ino == opened.st_ino) {
        ::unlink(target.c_str());
    }
}

} // namespace

std::optional<ProgressEntry> ReadProgressEntry(std::string_view line) {
    line = line.substr(0, line.find('\0')); // read as text, a line ends at a NUL
    if (line.substr(0, 3) != "PRG") {
        return std::nullopt;
    }
    ProgressEntry e;
    e.date = LogColumn(line, kJobLogDate, kJobLogDateLength);
    e.time = LogColumn(line, kJobLogTime, kJobLogTimeLength);
    e.frame = Saturated(TagNumber(line, "FR:"));
    e.elapsed = Saturated(TagNumber(line, "TM:"));
    e.memory = Saturated(TagNumber(line, "PH:"));
    e.server = ServerWord(line);
    return e;
}

ReportResult WriteReport(const std::string& logPath, const std::string& outputPath,
                         const JobRecord& job, const ReportChoices& choices,
                         const std::optional<std::string>& serverFilter) {
    File log(std::fopen(logPath.c_str(), "rb"), &std::fclose);
    if (!log) {
        return ReportResult::LogUnreadable;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(logPath, outputPath, ec)) {
        return ReportResult::OutputUncreatable;
    }
    File out(std::fopen(outputPath.c_str(), "wb"), &std::fclose);
    if (!out) {
        return ReportResult::OutputUncreatable;
    }
    struct stat opened {};
    const bool regular = ::fstat(::fileno(out.get()), &opened) == 0 && S_ISREG(opened.st_mode);

    std::string text; // written out whenever it grows past a block
    bool failed = false;
    auto flush = [&] {
        if (!failed && std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
            failed = true; // a full disk: the rest is not written either
        }
        text.clear();
    };
    if (choices.headerType == kReportHeaderLong) {
        AppendLongHeader(text, job);
    }
    if (const char delimiter = DelimiterChar(choices.delimiter); delimiter != '\0') {
        AppendColumnLine(text, delimiter);
        ReadLogLines(log.get(), [&](std::string_view line) {
            if (failed) {
                return;
            }
            const std::optional<ProgressEntry> e = ReadProgressEntry(line);
            if (!e || (serverFilter && e->server != *serverFilter)) {
                return;
            }
            AppendRecordLine(text, *e, delimiter, choices.useQuotes);
            if (text.size() >= 65536) {
                flush();
            }
        });
    }
    flush();
    // the end of the report may still wait in the stream's buffer: it has reached the file
    // only when the flush and the close succeed as well
    failed = std::fflush(out.get()) != 0 || failed;
    failed = std::fclose(out.release()) != 0 || failed;
    if (failed) {
        if (regular) {
            RemovePartialReport(outputPath, opened);
        }
        return ReportResult::OutputUnwritable;
    }
    return ReportResult::Written;
}
