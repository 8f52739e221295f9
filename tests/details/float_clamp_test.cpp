// Floating values from the manager that no integer can hold: the conversions are held at the
// integer's range, and the rows built on them read sensibly instead of being undefined.

#include "details/formatters.h"
#include "details/tab_fills.h"
#include "report/report_writer.h"
#include "support/farm_bytes.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Feeds NaN, infinities and out-of-range numbers to the saturating conversion, then to the job
// summary's estimate, the server statistics and the report header. The conversion is checked
// directly, while the later tests build a job, statistics or a log by hand and compare the
// finished text. Time and Value serve the estimate test, one as its date formatter, the other to
// pick a row by label.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// A plain cast of a double outside the target's range is undefined in C++, hence the rows at each
// edge. 2^63 needs its own row because kMax64 has no exact double and rounds up to it. In-range
// values drop their fraction toward zero, so -0.9 gives 0 even unsigned, and 65536.0 fits 32 bits
// but is held at 65535 in 16.
TEST(SaturatingCast, HoldsEveryValueInTheRange) {
    struct Case {
        double value;
        int64_t as64;
        int32_t as32;
        uint16_t as16;
    } cases[] = {
        {kNaN, 0, 0, 0},
        {kInf, kMax64, INT32_MAX, 65535},
        {-kInf, kMin64, INT32_MIN, 0},
        {8.9e24, kMax64, INT32_MAX, 65535},
        {-8.9e24, kMin64, INT32_MIN, 0},
        {9223372036854775808.0, kMax64, INT32_MAX, 65535}, // 2^63
        // the largest double below 2^63 still fits
        {9223372036854774784.0, 9223372036854774784, INT32_MAX, 65535},
        {-9223372036854775808.0, kMin64, INT32_MIN, 0},
        {2147483648.0, 2147483648, INT32_MAX, 65535},
        {-2147483648.5, -2147483648, INT32_MIN, 0},
        {65535.9, 65535, 65535, 65535},
        {65536.0, 65536, 65536, 65535},
        {-0.9, 0, 0, 0},
        {-1.5, -1, -1, 0},
        {2.99, 2, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingCast<int64_t>(c.value), c.as64) << c.value;
        EXPECT_EQ(SaturatingCast<int32_t>(c.value), c.as32) << c.value;
        EXPECT_EQ(SaturatingCast<uint16_t>(c.value), c.as16) << c.value;
    }
}

std::string Time(const SYSTEMTIME& t) {
    return std::to_string(t.wYear);
}

// Returns the first row with the label. The fallback equals none of the expected estimates, so an
// absent row fails the comparison visibly.
std::string Value(const DetailRows& rows, const std::string& label) {
    for (const DetailRow& r : rows) {
        if (r.label == label) {
            return r.value;
        }
    }
    return "<missing>";
}

// The cap is kMax64 milliseconds: 9223372036854775 whole seconds make 2562047788015 hours, 12
// minutes and 55 seconds. Counts that turn negative give zero instead. In the ordinary job 50 of
// 100 frames took one day, so the other 50 need 24 hours.
TEST(HostileJob, TheEstimateIsHeldAtTheLongestDuration) {
    struct Case {
        const char* what;
        int32_t first, last, processed;
        uint16_t progressYear;
        const char* eta;
    } cases[] = {
        // 8.9e24 ms left: beyond any 64-bit count of milliseconds
        {"every frame of the int range, one done, year 65535", INT32_MIN, INT32_MAX, 1, 65535,
         "2562047788015:12:55"},
        {"a negative count of frames done", INT32_MIN, INT32_MAX, -1, 65535, "00:00:00"},
        {"the frames reversed", INT32_MAX, INT32_MIN, 1, 65535, "00:00:00"},
        {"an ordinary job for comparison", 1, 100, 50, 2026, "24:00:00"},
    };
    for (const Case& c : cases) {
        JobRecord job = MakeJob("hostile", 0);
        job.state = kJobActive;
        job.firstFrame = c.first;
        job.lastFrame = c.last;
        job.everyNth = 1;
        job.started = SYSTEMTIME{2026, 1, 0, 1, 0, 0, 0, 0};
        JobProgress progress{};
        progress.framesProcessed = c.processed;
        progress.progressTime = SYSTEMTIME{c.progressYear, 1, 0, 2, 0, 0, 0, 0};
        const DetailRows rows = JobSummaryRows(job, &progress, progress, Time);
        EXPECT_EQ(Value(rows, "Estimated time to completion"), c.eta) << c.what;
    }
}

TEST(HostileJob, StatisticsOfImpossibleRenderTimes) {
    QueueModel model;
    // The ids 1 and 2 match those given to MakeStats below, which is how the rows come to be
    // labelled "a" and "b".
    model.AppendServer(MakeServer("a", 1));
    model.AppendServer(MakeServer("b", 2));
    struct Case {
        const char* what;
        double a, b;
        DetailRows rows;
    } cases[] = {
        {"not a number beside a real time",
         kNaN,
         10,
         {{false, "a", "nan average seconds  -  N/A overall"},
          {false, "b", "10.000 average seconds  -  100.000% overall"}}},
        {"infinite beside a real time",
         kInf,
         10,
         {{false, "a", "inf average seconds  -  0.000% overall"},
          {false, "b", "10.000 average seconds  -  100.000% overall"}}},
        {"nothing but not-a-number", kNaN, kNaN, {{true, "Not Available", ""}}},
        {"negative",
         -5,
         -1,
         {{false, "a", "-5.000 average seconds  -  N/A overall"},
          {false, "b", "-1.000 average seconds  -  N/A overall"}}},
    };
    // Whole rows are compared, so order, flag and label count too. A NaN time gets no share and
    // must not spoil the other server's 100%, whereas an infinite one gets a real share of zero.
    for (const Case& c : cases) {
        EXPECT_EQ(ServerStatisticsRows({MakeStats(1, c.a, 1), MakeStats(2, c.b, 1)}, model), c.rows)
            << c.what;
    }
}

TEST(HostileJob, ReportHeaderOfImpossibleNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string log = dir.filePath("job.log").toStdString();
    const std::string out = dir.filePath("out.txt").toStdString();
    WriteWholeFile(log, "PRG 2026/01/01 00:00:00 FR:99999999999999 TM:-99999999999999 PH:1e30 "
                        "SR:x\n");
    JobRecord job = MakeJob("hostile", 0);
    job.firstFrame = INT32_MIN;
    job.lastFrame = INT32_MAX;
    // INT32_MIN divided by -1 is 2^31, one more than an int holds, so the expected image aspect of
    // 2147483648.000000 requires a floating division.
    job.width = INT32_MIN;
    job.height = -1;
    job.pixelAspect = std::numeric_limits<float>::infinity();
    ASSERT_EQ(WriteReport(log, out, job, ReportChoices{}), ReportResult::Written);
    const std::string text = ReadWholeFile(out);
    EXPECT_NE(text.find("Frame start:        -2147483648\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Pixel Aspect Ratio: inf\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Image Aspect Ratio: 2147483648.000000\r\n"), std::string::npos) << text;
    // The log's FR and TM values are held at the two ends of the 32-bit range, and PH:1e30 comes
    // out as 1.
    EXPECT_NE(text.find("\t2147483647\t-2147483648\t1\tx\r\n"), std::string::npos) << text;
}

} // namespace
