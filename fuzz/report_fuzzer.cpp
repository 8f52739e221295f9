// The input is a choice of report layout and server, optionally a job's record for the header, and
// the job's log. The report is written from the log as the report command writes it, and every line
// of the log goes through the progress-line parser. A line's text ends at a NUL, so no NUL of the
// log or the record ever reaches the report.

#include "details/log_grammar.h"
#include "fuzz_input.h"
#include "report/report_writer.h"
#include "scratch_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir dir(false);
    static const std::string log = dir.File("job.log");
    static const std::string out = dir.File("job.txt");

    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    ReportChoices choices;
    choices.headerType = choice & 1;
    choices.delimiter = (choice >> 1) & 3; // 3: outside the choices
    choices.useQuotes = (choice & 8) != 0;
    std::optional<std::string> serverFilter;
    if ((choice & 16) != 0) {
        serverFilter = "alpha";
    }
    const JobRecord job = (choice & 32) != 0 ? in.Value<JobRecord>() : JobRecord{};
    const std::span<const uint8_t> text = in.Rest();
    if (!WriteFile(log, text)) {
        return 0;
    }
    ReadLogLines(log, [](std::string_view line) { ReadProgressEntry(line); });
    if (WriteReport(log, out, job, choices, serverFilter) != ReportResult::Written) {
        __builtin_trap(); // both files are ours and writable
    }
    std::ifstream report(out, std::ios::binary);
    if (std::find(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>(), '\0') !=
        std::istreambuf_iterator<char>()) {
        __builtin_trap();
    }
    return 0;
}
