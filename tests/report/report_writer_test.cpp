// The report writer on real files: every layout over one fixture log, the long header, the
// cuts and limits of a progress line, and the outputs it must refuse.

#include "details/log_grammar.h"
#include "report/report_writer.h"
#include "support/farm_bytes.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Line ends of both kinds, the kinds a report skips, a server name that differs only by case,
// missing tags.
const std::string kLog = "INI 2026/12/20 10:00:00 Job initialized\r\n"
                         "INF 2026/12/20 10:00:01 Frames 1 to 3\n"
                         "PRG 2026/12/20 10:00:02 SR:alpha FR:1 TM:83000 PH:512\r\n"
                         "ERR 2026/12/20 10:00:03 FR:2 SR:alpha ER:Out of memory\n"
                         "PRG 2026/12/20 10:00:04 FR:2 SR:Alpha TM:90000 PH:640\n"
                         "WRN 2026/12/20 10:00:05 PRG SR:alpha FR:9\n"
                         "PRG 2026/12/20 10:00:06 SR:alpha FR:3\n"
                         "PRG 2026/12/20 10:00:07 TM:5 PH:6";

struct Record {
    const char* fields[6];
    bool alpha; // reported when the server "alpha" is chosen
};
const Record kRecords[] = {
    {{"2026/12/20", "10:00:02", "1", "83000", "512", "alpha"}, true},
    {{"2026/12/20", "10:00:04", "2", "90000", "640", "Alpha"}, false},
    {{"2026/12/20", "10:00:06", "3", "0", "0", "alpha"}, true},
    {{"2026/12/20", "10:00:07", "0", "5", "6", ""}, false},
};

JobRecord FixtureJob() {
    JobRecord job = MakeJob("Intro_Flythrough", 0);
    job.state = kJobComplete;
    job.firstFrame = 1;
    job.lastFrame = 240;
    job.everyNth = 2;
    job.width = 640;
    job.height = 480;
    job.pixelAspect = 1.5f;
    job.submitted = SYSTEMTIME{2026, 12, 0, 20, 9, 5, 7, 0};
    job.started = SYSTEMTIME{2026, 12, 0, 20, 10, 0, 0, 0};
    job.finished = SYSTEMTIME{2027, 1, 0, 2, 23, 59, 58, 0};
    job.submitterOffset = 0;
    std::memcpy(job.textArea, "operator7", 10);
    return job;
}

const std::string kLongHeader = "Vantar Report File\r\n"
                                "\r\n"
                                "Job:                Intro_Flythrough\r\n"
                                "Submitted by:       operator7\r\n"
                                "\r\n"
                                "State:              Complete\r\n"
                                "Frame start:        1\r\n"
                                "Frame end:          240\r\n"
                                "Every Nth frame:    2\r\n"
                                "Output Width:       640\r\n"
                                "Output Height:      480\r\n"
                                "Pixel Aspect Ratio: 1.500000\r\n"
                                "Image Aspect Ratio: 1.333333\r\n"
                                "\r\n"
                                "Job Submission:     2026/12/20 09:05:07\r\n"
                                "Job Started:        2026/12/20 10:00:00\r\n"
                                "Job Finished:       2027/01/02 23:59:58\r\n"
                                "\r\n";

class ReportWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteWholeFile(log, kLog);
    }
    std::string Report(const JobRecord& job, const ReportChoices& choices,
                       const std::optional<std::string>& serverFilter = std::nullopt) {
        EXPECT_EQ(WriteReport(log, out, job, choices, serverFilter), ReportResult::Written);
        return ReadWholeFile(out);
    }
    QTemporaryDir dir;
    const std::string log = dir.path().toStdString() + "/Intro_Flythrough.log";
    const std::string out = dir.path().toStdString() + "/Intro_Flythrough.txt";
};

TEST_F(ReportWriter, EveryLayoutOfTheFixtureLog) {
    const char* const columns[] = {"DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n",
                                   "DATE,TIME,FRAME,ELAPSED,MEMORY,SERVER\r\n",
                                   "DATE TIME FRAME ELAPSED MEMORY SERVER\r\n"};
    const char delimiters[] = {'\t', ',', ' '};
    for (int header : {0, 1}) {
        for (int delimiter : {0, 1, 2}) {
            for (bool quotes : {false, true}) {
                for (bool filtered : {false, true}) {
                    const ReportChoices choices{header, delimiter, quotes};
                    std::optional<std::string> serverFilter;
                    if (filtered) {
                        serverFilter = "alpha";
                    }
                    std::string expected = (header == 0 ? kLongHeader : "") + columns[delimiter];
                    for (const Record& r : kRecords) {
                        if (filtered && !r.alpha) {
                            continue;
                        }
                        for (int f = 0; f < 6; ++f) {
                            if (f > 0) {
                                expected += delimiters[delimiter];
                            }
                            expected += quotes ? "\"" + std::string(r.fields[f]) + "\""
                                               : std::string(r.fields[f]);
                        }
                        expected += "\r\n";
                    }
                    EXPECT_EQ(Report(FixtureJob(), choices, serverFilter), expected)
                        << "header " << header << " delimiter " << delimiter << " quotes " << quotes
                        << " filtered " << filtered;
                }
            }
        }
    }
    // one layout spelled out whole, so the join above cannot hide a fault it shares
    EXPECT_EQ(Report(FixtureJob(), ReportChoices{1, 1, true}, "alpha"),
              "DATE,TIME,FRAME,ELAPSED,MEMORY,SERVER\r\n"
              "\"2026/12/20\",\"10:00:02\",\"1\",\"83000\",\"512\",\"alpha\"\r\n"
              "\"2026/12/20\",\"10:00:06\",\"3\",\"0\",\"0\",\"alpha\"\r\n");
}

TEST_F(ReportWriter, ADelimiterOutsideTheChoicesWritesOnlyTheHeader) {
    ReportChoices options;
    options.delimiter = -1;
    EXPECT_EQ(Report(FixtureJob(), options), kLongHeader);
    options.headerType = 1;
    EXPECT_EQ(Report(FixtureJob(), options), "");
}

TEST_F(ReportWriter, LongHeaderVariants) {
    JobRecord job = FixtureJob();
    job.submitterOffset = -1; // no submitter: the line is left out
    job.state = kJobActive;   // not finished, whatever the finish time says
    job.started.wYear = 0;
    job.height = 0;
    job.pixelAspect = 0.9f;
    ReportChoices options;
    options.delimiter = 9;
    EXPECT_EQ(Report(job, options), "Vantar Report File\r\n"
                                    "\r\n"
                                    "Job:                Intro_Flythrough\r\n"
                                    "\r\n"
                                    "State:              Active\r\n"
                                    "Frame start:        1\r\n"
                                    "Frame end:          240\r\n"
                                    "Every Nth frame:    2\r\n"
                                    "Output Width:       640\r\n"
                                    "Output Height:      0\r\n"
                                    "Pixel Aspect Ratio: 0.900000\r\n"
                                    "Image Aspect Ratio: N/A\r\n"
                                    "\r\n"
                                    "Job Submission:     2026/12/20 09:05:07\r\n"
                                    "Job Started:        Not Started\r\n"
                                    "Job Finished:       Not Finished\r\n"
                                    "\r\n");
    job.state = 999;
    EXPECT_NE(Report(job, options).find("State:              Unknown State\r\n"),
              std::string::npos);
}

TEST_F(ReportWriter, NumbersIgnoreTheUsersLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    const char* decimalComma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            decimalComma = name;
            break;
        }
    }
    if (decimalComma == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    ReportChoices options;
    options.delimiter = 9;
    const std::string text = Report(FixtureJob(), options);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, kLongHeader) << decimalComma;
}

TEST(ProgressEntry, CutsTagsAndLimits) {
    const std::string longServer(200, 's');
    struct Case {
        std::string line;
        std::optional<ProgressEntry> entry;
    } cases[] = {
        {"PRG 2026/12/20 10:00:02 SR:a FR:1 TM:2 PH:3",
         ProgressEntry{"2026/12/20", "10:00:02", 1, 2, 3, "a"}},
        // tags anywhere, the first one counts
        {"PRG 2026/12/20 10:00:02 PH:3 FR:4 FR:5 SR:b SR:c",
         ProgressEntry{"2026/12/20", "10:00:02", 4, 0, 3, "b"}},
        // short lines give short fields and never read past their end
        {"PRG 2026/12/20 10:0", ProgressEntry{"2026/12/20", "10:0", 0, 0, 0, ""}},
        {"PRG 2026/1", ProgressEntry{"2026/1", "", 0, 0, 0, ""}},
        {"PRG", ProgressEntry{"", "", 0, 0, 0, ""}},
        // held at the int range instead of wrapping
        {"PRG 2026/12/20 10:00:02 FR:99999999999999999999 TM:-99999999999 PH:2147483648",
         ProgressEntry{"2026/12/20", "10:00:02", INT_MAX, INT_MIN, INT_MAX, ""}},
        {"PRG 2026/12/20 10:00:02 FR:-7 SR:",
         ProgressEntry{"2026/12/20", "10:00:02", -7, 0, 0, ""}},
        // the first word after the tag, whatever blanks stand before it
        {"PRG 2026/12/20 10:00:02 SR:  alpha FR:1",
         ProgressEntry{"2026/12/20", "10:00:02", 1, 0, 0, "alpha"}},
        {"PRG 2026/12/20 10:00:02 SR:\t\vbeta",
         ProgressEntry{"2026/12/20", "10:00:02", 0, 0, 0, "beta"}},
        {"PRG 2026/12/20 10:00:02 FR:2 SR:   ",
         ProgressEntry{"2026/12/20", "10:00:02", 2, 0, 0, ""}},
        {"PRG 2026/12/20 10:00:02 SR: FR:3",
         ProgressEntry{"2026/12/20", "10:00:02", 3, 0, 0, "FR:3"}},
        // a NUL ends the line: nothing after it is a field or a tag
        {"PRG 2026/12/20 10:00:02 SR:al\0pha FR:1"s,
         ProgressEntry{"2026/12/20", "10:00:02", 0, 0, 0, "al"}},
        {"PRG 2026/12/20 10:00:02 FR:4 SR:\0alpha"s,
         ProgressEntry{"2026/12/20", "10:00:02", 4, 0, 0, ""}},
        {"PRG 2026/1\0"s + "2/20 10:00:02 FR:4", ProgressEntry{"2026/1", "", 0, 0, 0, ""}},
        {"PR\0G 2026/12/20 10:00:02 FR:4"s, std::nullopt},
        {"PR", std::nullopt},
        {"prg 2026/12/20 10:00:02 FR:1", std::nullopt},
        {"INF PRG FR:1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadProgressEntry(c.line), c.entry) << c.line;
    }
}

TEST_F(ReportWriter, LongLinesAndLongServerNames) {
    const std::string server(200, 'n');
    // the server word runs past the first 255 characters: the rest is a piece of its own
    const std::string split = "PRG 2026/12/20 10:00:02 FR:1 SR:" + std::string(240, 'x') + "\n";
    const std::string tail = "PRG 2026/12/20 10:00:03 FR:2 SR:" + server + " TM:7\n";
    WriteWholeFile(log, split + tail);
    ReportChoices options;
    options.headerType = 1;
    const std::string header = "DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n";
    EXPECT_EQ(Report(FixtureJob(), options),
              header + "2026/12/20\t10:00:02\t1\t0\t0\t" + std::string(127, 'x') + "\r\n" +
                  "2026/12/20\t10:00:03\t2\t7\t0\t" + server.substr(0, 127) + "\r\n");

    // a chosen server with a name longer than the column still finds its lines
    WriteWholeFile(log, tail);
    EXPECT_EQ(Report(FixtureJob(), options, server),
              header + "2026/12/20\t10:00:03\t2\t7\t0\t" + server.substr(0, 127) + "\r\n");
    EXPECT_EQ(Report(FixtureJob(), options, server.substr(0, 127)), header);
}

TEST_F(ReportWriter, ServerWordsAfterBlanksAndBeforeNuls) {
    WriteWholeFile(log, "PRG 2026/12/20 10:00:02 FR:1 SR: alpha TM:5\n"
                        "PRG 2026/12/20 10:00:03 FR:2 SR:al\0pha TM:6\n"s
                        "PRG 2026/12/20 10:00:04 FR:3 SR:alpha\0 TM:7\n"s);
    ReportChoices options;
    options.headerType = 1;
    const std::string header = "DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n";
    EXPECT_EQ(Report(FixtureJob(), options), header + "2026/12/20\t10:00:02\t1\t5\t0\talpha\r\n" +
                                                 "2026/12/20\t10:00:03\t2\t0\t0\tal\r\n" +
                                                 "2026/12/20\t10:00:04\t3\t0\t0\talpha\r\n");
    EXPECT_EQ(Report(FixtureJob(), options, "alpha"),
              header + "2026/12/20\t10:00:02\t1\t5\t0\talpha\r\n" +
                  "2026/12/20\t10:00:04\t3\t0\t0\talpha\r\n");
}

// A report's records read literally: each line as ReadLogLines hands it over, cut at its first
// NUL, each tag found by a search of its own, every number written from its value.
std::string LiteralRecords(const std::string& path, char delimiter, bool quotes,
                           const std::optional<std::string>& filter) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    std::string out;
    ReadLogLines(path, [&](std::string_view line) {
        line = line.substr(0, line.find('\0'));
        if (line.substr(0, 3) != "PRG") {
            return;
        }
        std::string_view server;
        if (const size_t at = line.find("SR:"); at != std::string_view::npos) {
            const std::string_view word = line.substr(at + 3);
            const size_t begin = std::min(word.find_first_not_of(kBlanks), word.size());
            server = word.substr(begin, word.find_first_of(kBlanks, begin) - begin);
        }
        if (filter && server != *filter) {
            return;
        }
        auto number = [&](std::string_view tag) {
            return std::to_string(std::clamp<int64_t>(TagNumber(line, tag), INT_MIN, INT_MAX));
        };
        const std::string fields[] = {std::string(LogColumn(line, 4, 10)),
                                      std::string(LogColumn(line, 15, 8)),
                                      number("FR:"),
                                      number("TM:"),
                                      number("PH:"),
                                      std::string(server.substr(0, 127))};
        for (const std::string& f : fields) {
            if (&f != fields) {
                out += delimiter;
            }
            out += quotes ? '"' + f + '"' : f;
        }
        out += "\r\n";
    });
    return out;
}

// Job log text whose progress lines hold their tags in any order, twice, or not at all; numbers
// with signs, blanks, leading zeros and too many digits; server words after blanks; NULs, CR LF,
// lone CRs, lines longer than a piece, and a last line that may have no line end.
std::string RandomJobLog(std::mt19937& random, size_t bytes) {
    const char* const kinds[] = {"PRG", "PRG", "PRG", "PRG", "ERR", "INF", "PR", "", "PRGX"};
    const char* const tags[] = {"FR:", "TM:", "PH:", "SR:", "ER:", "R:", ":", "FR", "SR: "};
    const char* const numbers[] = {"",
                                   "0",
                                   "7",
                                   "-5",
                                   "+9",
                                   " 12",
                                   "007",
                                   "123456789",
                                   "1234567890",
                                   "2147483647",
                                   "2147483648",
                                   "99999999999999",
                                   "-2147483649",
                                   "12ab",
                                   "\t3"};
    auto digits = [&] { return std::to_string(random() % 100000000); };
    std::string text;
    while (text.size() < bytes) {
        std::string line = kinds[random() % 9];
        line += random() % 10 == 0 ? " 2026/1" : " 2026/12/20 10:" + digits().substr(0, 2) + ":7";
        for (int n = static_cast<int>(random() % 7); n > 0; --n) {
            line += random() % 4 == 0 ? "" : " ";
            const char* tag = tags[random() % 9];
            line += tag;
            if (tag[0] == 'S') {
                line += "render" + digits().substr(0, 1 + random() % 3);
            } else {
                line += random() % 2 == 0 ? digits() : numbers[random() % 15];
            }
        }
        switch (random() % 24) {
        case 0:
            line.insert(random() % (line.size() + 1), 1, '\0');
            break;
        case 1:
            line += std::string(150 + random() % 400, 'w') + " FR:" + digits();
            break;
        case 2:
            line.insert(random() % (line.size() + 1), 1, '\r');
            break;
        default:
            break;
        }
        text += line + (random() % 4 == 0 ? "\r\n" : "\n");
    }
    if (random() % 2 == 0 && !text.empty()) {
        text.resize(text.size() - 1 - random() % std::min<size_t>(text.size(), 30));
    }
    return text;
}

// The comparisons with the literal reading run with the vector byte scan and with the plain one,
// and with the log read whole by one thread or cut into parts of a few hundred bytes for three,
// so that lines, pieces of long lines and tags cross the parts' edges.
struct Scan {
    bool vector;
    bool inParts;
};

class ReportWriterScans : public ReportWriter, public ::testing::WithParamInterface<Scan> {
  protected:
    void SetUp() override {
        ReportWriter::SetUp();
        UseVectorByteScan(GetParam().vector);
        SplitReportReading(GetParam().inParts ? 3 : 1, 333);
    }
    void TearDown() override {
        UseVectorByteScan(true);
        SplitReportReading(0, 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Scans, ReportWriterScans,
                         ::testing::Values(Scan{true, false}, Scan{false, false}, Scan{true, true},
                                           Scan{false, true}),
                         [](const ::testing::TestParamInfo<Scan>& scan) {
                             return std::string(scan.param.vector ? "Vector" : "Plain") +
                                    (scan.param.inParts ? "InParts" : "");
                         });

// The report reads its lines 64 bytes at a time, finds every tag of a line in one pass and
// copies the numbers that stand as they would be written: over random logs, in every layout,
// with and without a chosen server, it writes what reading each line literally gives. A few logs
// are longer than one read of the file.
TEST_P(ReportWriterScans, WritesWhatReadingEachLineLiterallyGives) {
    std::mt19937 random(20261221);
    const char delimiters[] = {'\t', ',', ' '};
    for (int round = 0; round < 60; ++round) {
        const size_t bytes = round % 20 == 19 ? 300000 + random() % 400000 : random() % 6000;
        WriteWholeFile(log, RandomJobLog(random, bytes));
        const int delimiter = static_cast<int>(random() % 3);
        const bool quotes = random() % 2 == 0;
        std::optional<std::string> serverFilter;
        if (random() % 3 == 0) {
            serverFilter = "render" + std::to_string(random() % 10);
        }
        const char d = delimiters[delimiter];
        const std::string expected = "DATE"s + d + "TIME" + d + "FRAME" + d + "ELAPSED" + d +
                                     "MEMORY" + d + "SERVER\r\n" +
                                     LiteralRecords(log, d, quotes, serverFilter);
        ASSERT_TRUE(Report(FixtureJob(), ReportChoices{1, delimiter, quotes}, serverFilter) ==
                    expected)
            << "round " << round;
    }
}

// Short lines take their tags from the colons of the 64-byte words that cover them, and longer
// ones are read apart: lines of every length from a few characters to past a piece, each with
// its tags at its very end and again just past the first 64 bytes, so that every place of a tag
// against a word's edge and against the line's end comes up, followed by the next line's tags.
TEST_P(ReportWriterScans, TagsAtEveryPlaceOfShortAndLongLines) {
    std::string text;
    for (size_t length = 3; length < 300; ++length) {
        for (const char* end : {"\n", "\r\n"}) {
            std::string line = "PRG 2026/12/20 10:00:02 ";
            const std::string tail = "SR:s" + std::to_string(length) + " FR:12 TM:034 PH:5";
            line.resize(std::max(line.size(), length > tail.size() ? length - tail.size() : 0),
                        'w');
            line = (line + tail).substr(0, length);
            text += line + end;
            // the tags again, the first of them straddling the 64th byte
            std::string early = "PRG 2026/12/20 10:00:03 ";
            early.resize(std::min<size_t>(length, 62), 'e');
            text += (early + "FR:9 SR:t PH:1 " + std::string(length % 70, 'y') + "FR:4") + end;
        }
    }
    WriteWholeFile(log, text);
    for (const bool quotes : {false, true}) {
        const std::string expected = "DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n" +
                                     LiteralRecords(log, '\t', quotes, std::nullopt);
        EXPECT_EQ(Report(FixtureJob(), ReportChoices{1, 0, quotes}), expected);
        const std::string chosen = "s100";
        EXPECT_EQ(Report(FixtureJob(), ReportChoices{1, 0, quotes}, chosen),
                  "DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n" +
                      LiteralRecords(log, '\t', quotes, chosen));
    }
}

// A report the file system cannot take whole: a device that is always full, and a file size
// limit that stands in for a full disk. Small reports fail only when the stream's buffer is
// flushed, large ones while they are written.
TEST_F(ReportWriter, AReportThatCannotBeWrittenWholeIsNotLeftBehind) {
    std::string big; // about 210 KB of report, written in several blocks
    for (int i = 0; i < 5000; ++i) {
        big += "PRG 2026/12/20 10:00:02 SR:alpha FR:" + std::to_string(i) + " TM:83000 PH:512\n";
    }
    ReportChoices small;
    small.headerType = 1;
    small.delimiter = 9; // nothing at all to write
    ReportChoices header;
    header.delimiter = 9;
    ReportChoices all;

    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        std::fclose(full);
        for (const bool large : {false, true}) {
            WriteWholeFile(log, large ? big : kLog);
            EXPECT_EQ(WriteReport(log, "/dev/full", FixtureJob(), all),
                      ReportResult::OutputUnwritable)
                << large;
            EXPECT_EQ(WriteReport(log, "/dev/full", FixtureJob(), header),
                      ReportResult::OutputUnwritable);
            // nothing written is nothing lost
            EXPECT_EQ(WriteReport(log, "/dev/full", FixtureJob(), small), ReportResult::Written);
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")); // left where it is
        }
    } else {
        ADD_FAILURE() << "no /dev/full to write to"; // every Linux has one
    }

    WriteWholeFile(log, big);
    ASSERT_EQ(WriteReport(log, out, FixtureJob(), all), ReportResult::Written);
    const size_t whole = ReadWholeFile(out).size();
    ASSERT_GT(whole, 200000u);
    std::filesystem::remove(out);
    const std::string target = dir.path().toStdString() + "/target.txt";
    const std::string link = dir.path().toStdString() + "/link.txt";
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link)));
    struct Case {
        const char* what;
        std::string path;
        std::string before; // the file there already; empty: none
        size_t limit;
        std::string gone; // the file that must be gone afterwards
    } cases[] = {
        {"a new file, stopped in the middle", out, "", whole / 2, out},
        {"a new file, stopped in its last bytes", out, "", whole - 10, out},
        {"an earlier report replaced", out, std::string(5000, 'o'), whole / 2, out},
        {"through a link, the file it names", link, "earlier", whole / 2, target},
    };
    // read whole by one thread, and in parts by three that are stopped by the failed write
    for (const int workers : {1, 3}) {
        SplitReportReading(workers, 4096);
        for (const Case& c : cases) {
            if (!c.before.empty()) {
                WriteWholeFile(c.gone, c.before);
            }
            ReportResult result;
            {
                FileSizeLimit limit(c.limit);
                ASSERT_TRUE(limit.Set());
                result = WriteReport(log, c.path, FixtureJob(), all);
            }
            EXPECT_EQ(result, ReportResult::OutputUnwritable) << c.what << ", " << workers;
            EXPECT_FALSE(std::filesystem::exists(c.gone)) << c.what << ", " << workers;
        }
    }
    SplitReportReading(0, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link)); // only the file it named is gone

    // with just the room for it, it is written whole
    FileSizeLimit limit(whole);
    ASSERT_TRUE(limit.Set());
    EXPECT_EQ(WriteReport(log, out, FixtureJob(), all), ReportResult::Written);
    EXPECT_EQ(ReadWholeFile(out).size(), whole);
}

TEST_F(ReportWriter, RefusesWhatItCannotWrite) {
    ReportChoices options;
    EXPECT_EQ(WriteReport(log + ".missing", out, FixtureJob(), options),
              ReportResult::LogUnreadable);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out))); // nothing created

    EXPECT_EQ(
        WriteReport(log, dir.path().toStdString() + "/no/such/dir/r.txt", FixtureJob(), options),
        ReportResult::OutputUncreatable);

    // the log itself, under its own name and another: refused, and the log is left whole
    const std::string other = dir.path().toStdString() + "/./Intro_Flythrough.log";
    for (const std::string& self : {log, other}) {
        EXPECT_EQ(WriteReport(log, self, FixtureJob(), options), ReportResult::OutputUncreatable)
            << self;
        EXPECT_EQ(ReadWholeFile(log), kLog);
    }
    const std::string link = dir.path().toStdString() + "/link.txt";
    ASSERT_TRUE(QFile::link(QString::fromStdString(log), QString::fromStdString(link)));
    EXPECT_EQ(WriteReport(log, link, FixtureJob(), options), ReportResult::OutputUncreatable);
    EXPECT_EQ(ReadWholeFile(log), kLog);

    // an existing report is replaced, not appended to
    WriteWholeFile(out, std::string(5000, 'o'));
    options.headerType = 1;
    options.delimiter = 9;
    EXPECT_EQ(Report(FixtureJob(), options), "");
}

} // namespace
