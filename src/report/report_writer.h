#pragma once
// The report file: a job's log in, a delimited text file of its frame progress out, with an
// optional header from the job's record. Every line ends in CR LF whatever the platform, and
// every number is written as the C locale writes it, so a spreadsheet reads the same file on
// every machine.

#include "proto/records.h"
#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One progress ("PRG") line of a job log.
struct ProgressEntry {
    std::string_view date; // columns 4-13, shorter or empty when the line is
    std::string_view time; // columns 15-22
    int frame = 0;         // FR:, TM:, PH: as read, 0 when missing, held at the int range
    int elapsed = 0;
    int memory = 0;
    std::string_view server; // the whole first word after SR:; empty without SR:
    bool operator==(const ProgressEntry&) const = default;
};

// The entry of a line that begins with "PRG", or none. The line ends at its first NUL, as
// text does; the server is the first word after "SR:", blanks before it skipped.
std::optional<ProgressEntry> ReadProgressEntry(std::string_view line);

enum class ReportResult {
    Written,
    LogUnreadable,     // nothing was created
    OutputUncreatable, // the output could not be created, or it is the log itself
    OutputUnwritable,  // the output was opened but not all of the report reached it
};

// Writes the report of `job` from the log at `logPath` to `outputPath`, replacing what is
// there, laid out as `choices` say; with a `serverFilter` (a server under the job was chosen)
// only that server's lines, its name compared exactly. An output that is the log file itself (by
// any name) is refused before anything is cut, since writing it would destroy the text being read.
// When the report cannot be written whole (a full disk, a file size limit), the part written is
// removed if the output is a regular file, so no report that looks complete is left behind; a
// device stays as it is.
ReportResult WriteReport(const std::string& logPath, const std::string& outputPath,
                         const JobRecord& job, const ReportChoices& choices,
                         const std::optional<std::string>& serverFilter = std::nullopt);

// Whether a report finds its line feeds and colons with the processor's vector instructions
// where it has them (the default) or with the plain loop every processor runs. The tests run
// both, so that the plain way is checked on a machine that would not take it.
void UseVectorByteScan(bool use);

// How a report of a large log shares out its reading: up to `workers` threads read and parse
// parts of about `partBytes` each while the calling thread writes them; one worker reads the log
// whole. 0 for either gives back its default. For the tests, which cut small logs into many parts.
void SplitReportReading(int workers, size_t partBytes);
