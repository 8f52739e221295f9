// The rows of each details tab from fixed records.

#include "details/tab_fills.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace {

// Handed to the row builders as their time formatter, so the expected texts depend on this fixed
// form and not on the machine's locale. Seconds are dropped.
std::string Time(const SYSTEMTIME& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute);
    return text;
}

// A time in March 2026. The third field of SYSTEMTIME is the day of the week, left 0 whatever the
// day.
SYSTEMTIME At(uint16_t d, uint16_t h, uint16_t mi = 0) {
    return SYSTEMTIME{2026, 3, 0, d, h, mi, 0, 0};
}

// A job with an optional submitter and outputs written into its text area.
JobRecord Job(const std::string& submitter, std::vector<std::pair<std::string, float>> outputs) {
    JobRecord j = MakeJob("shot", 0);
    // Frames 1 to 100, each one rendered, make 100 frames in all; the remaining counts expected in
    // the statistics cases rest on this.
    j.firstFrame = 1;
    j.lastFrame = 100;
    j.everyNth = 1;
    j.width = 640;
    j.height = 480;
    j.pixelAspect = 1.0f;
    j.submitted = At(1, 9);
    size_t at = 0;
    // The submitter stands at offset 0 and the outputs follow its terminator. An empty submitter
    // still takes that one byte, so the outputs then start at 1. The texts must be short enough
    // for textArea, as the copies are not bounded here.
    j.submitterOffset = 0;
    std::memcpy(j.textArea, submitter.c_str(), submitter.size() + 1);
    at = submitter.size() + 1;
    j.outputsOffset = static_cast<int32_t>(at);
    for (auto& [name, gamma] : outputs) {
        std::memcpy(j.textArea + at, name.c_str(), name.size() + 1);
        // Steps over the name, its terminator and one more byte that is not written here. After
        // "alice" the name "a.tga" starts at 6, its gamma at 13 and the next name at 17.
        at += name.size() + 2;
        // Copied as bytes because the offset follows from the text lengths and need not be aligned
        // for a float.
        std::memcpy(j.textArea + at, &gamma, 4);
        at += 4;
    }
    return j;
}

// Gives the first row with the label, so of several "   Output Gamma" rows only the first can be
// reached this way. The pointer goes into the given rows and must not outlive them.
const DetailRow* Find(const DetailRows& rows, const std::string& label) {
    for (const auto& r : rows) {
        if (r.label == label) {
            return &r;
        }
    }
    return nullptr;
}
// Returns a copy, so it can be called on a temporary table. "<missing>" keeps an absent row apart
// from a row whose value is empty.
std::string Value(const DetailRows& rows, const std::string& label) {
    const DetailRow* r = Find(rows, label);
    return r == nullptr ? "<missing>" : r->value;
}
// The index of the first row with the label, or -1, which a caller has to rule out before using it
// as an index.
int Position(const DetailRows& rows, const std::string& label) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].label == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Without a submitter the row is left out rather than shown empty, so Status and what follows move
// up by one: position 2 instead of 3.
TEST(JobSummary, RowsMoveWithTheSubmitterAndListTheOutputs) {
    const JobProgress none{};
    const DetailRows plain = JobSummaryRows(Job("", {}), nullptr, none, Time);
    EXPECT_EQ(Position(plain, "Status"), 2);
    EXPECT_EQ(Find(plain, "Submitted by"), nullptr);
    EXPECT_EQ(Value(plain, "Job Filename"), "shot.vtr");
    EXPECT_EQ(Value(plain, "Estimated time to completion"), "N/A");

    JobRecord two = Job("alice", {{"a.tga", 2.2f}, {"b.rla", 0.0f}});
    two.flags = kJobFlagRenderSceneOutput;
    const DetailRows rows = JobSummaryRows(two, nullptr, none, Time);
    EXPECT_EQ(Position(rows, "Status"), 3);
    EXPECT_EQ(Value(rows, "Submitted by"), "alice");
    const int heading = Position(rows, "Render Scene Output");
    // Stops at -1 before the cast and the iterator sums below use the position.
    ASSERT_GT(heading, 0);
    EXPECT_TRUE(rows[static_cast<size_t>(heading)].heading);
    // The four rows after the heading, two for each output. A gamma of 0 is written as words and
    // not as "0.000".
    const std::vector<DetailRow> outputs(rows.begin() + heading + 1, rows.begin() + heading + 5);
    EXPECT_EQ(outputs,
              (std::vector<DetailRow>{{false, "Output #1", "a.tga"},
                                      {false, "   Output Gamma", "2.200"},
                                      {false, "Output #2", "b.rla"},
                                      {false, "   Output Gamma", "Gamma Correction Disabled"}}));
    EXPECT_EQ(rows.back().label, "Average Time Per Frame");

    // The flag only picks the heading; without it the same outputs come under the other one.
    // Greater than 0 also rules out a missing row.
    two.flags = 0;
    EXPECT_GT(Position(JobSummaryRows(two, nullptr, none, Time), "Video Post Output"), 0);
}

// Every value of one job differs from its neighbours, so a row that shows another field's value
// cannot pass.
TEST(JobSummary, WholeTableForOneJob) {
    JobRecord job = Job("alice", {{"a.tga", 2.2f}, {"b.rla", 0.0f}});
    job.flags = kJobFlagRenderSceneOutput;
    job.state = kJobActive;
    // From 5 to 104 are 100 frames, and every 2nd of them makes 50 to render.
    job.firstFrame = 5;
    job.lastFrame = 104;
    job.everyNth = 2;
    // The image aspect ratio is 720 / 486 * 0.9 = 1.333.
    job.width = 720;
    job.height = 486;
    job.pixelAspect = 0.9f;
    job.submitted = At(1, 9);
    job.started = At(1, 10);
    // The estimate and the progress differ on purpose. The estimate gives 6 minutes a frame for 40
    // frames, 04:00:00; taken from the progress, the time to completion would be 30 frames at 6
    // minutes, 03:00:00.
    JobProgress estimate{};
    estimate.framesProcessed = 10;
    estimate.progressTime = At(1, 11);
    // Twenty frames by 12:00, started at 10:00: 2 hours elapsed, 6 minutes a frame, and 50 - 20 =
    // 30 remaining.
    JobProgress progress{};
    progress.framesProcessed = 20;
    progress.progressTime = At(1, 12);
    EXPECT_EQ(JobSummaryRows(job, &estimate, progress, Time),
              (DetailRows{
                  {true, "JOB SUMMARY", ""},
                  {false, "Job Filename", "shot.vtr"},
                  {false, "Submitted by", "alice"},
                  {false, "Status", "Active"},
                  // 1 h for 10 frames, 50 - 10 to go
                  {false, "Estimated time to completion", "04:00:00"},
                  {false, "Frame start", "5"},
                  {false, "Frame end", "104"},
                  {false, "Every Nth frame", "2"},
                  {false, "Output Width", "720"},
                  {false, "Output Height", "486"},
                  {false, "Pixel Aspect Ratio", "0.900"},
                  {false, "Image Aspect Ratio", "1.333"},
                  {true, "Render Scene Output", ""},
                  {false, "Output #1", "a.tga"},
                  {false, "   Output Gamma", "2.200"},
                  {false, "Output #2", "b.rla"},
                  {false, "   Output Gamma", "Gamma Correction Disabled"},
                  {true, "STATISTICS", ""},
                  {false, "Job Submission", "2026-03-01 09:00"},
                  {false, "Job Started", "2026-03-01 10:00"},
                  {false, "Job Finished", "Not Finished"},
                  {false, "Global Elapsed Time", "02:00:00"},
                  {false, "Frames Processed", "20"},
                  {false, "Remaining Frames", "30"},
                  {false, "Average Time Per Frame", "00:06:00"},
              }));
}

// Elapsed time runs from the start to the finish time when there is one, else to the progress
// time: the inactive job gives 12:00 - 10:00 = 02:00:00, although its progress time is a day
// later. "Job Finished" goes by the state as well, so that same job still reads "Not Finished".
// Without a start there is no elapsed time and the average is zero.
TEST(JobSummary, StatisticsAndTheEstimate) {
    // With every 3rd frame the remaining count is in whole frames, 33 - 10 = 23, but the time to
    // completion keeps the fraction: 23.33 frames at 6 minutes are 02:20:00, where 23 would give
    // 02:18:00. When 150 of 100 frames are done the count goes down to -50, while the time stops
    // at 00:00:00.
    struct Case {
        const char* what;
        uint16_t state;
        SYSTEMTIME started, finished, progressTime;
        int32_t nth, processed;
        bool estimate;
        const char *started_text, *finished_text, *elapsed, *remaining, *average, *eta;
    } cases[] = {
        {"not started",
         kJobActive,
         {},
         {},
         At(2, 9),
         1,
         4,
         false,
         "Not Started",
         "Not Finished",
         "Not Available",
         "96",
         "00:00:00",
         "N/A"},
        {"inactive with a finish time", kJobInactive, At(1, 10), At(1, 12), At(2, 9), 1, 10, false,
         "2026-03-01 10:00", "Not Finished", "02:00:00", "90", "00:12:00", "N/A"},
        {"every 3rd frame, 10 done",
         kJobActive,
         At(1, 10),
         {},
         At(1, 11),
         3,
         10,
         true,
         "2026-03-01 10:00",
         "Not Finished",
         "01:00:00",
         "23",
         "00:06:00",
         "02:20:00"},
        {"every-Nth 0 counts as 1",
         kJobActive,
         At(1, 10),
         {},
         At(1, 11),
         0,
         50,
         true,
         "2026-03-01 10:00",
         "Not Finished",
         "01:00:00",
         "50",
         "00:01:12",
         "01:00:00"},
        {"more frames than asked for",
         kJobActive,
         At(1, 10),
         {},
         At(1, 11),
         1,
         150,
         true,
         "2026-03-01 10:00",
         "Not Finished",
         "01:00:00",
         "-50",
         "00:00:24",
         "00:00:00"},
        {"complete",
         kJobComplete,
         At(1, 10),
         At(1, 20),
         {},
         1,
         100,
         false,
         "2026-03-01 10:00",
         "2026-03-01 20:00",
         "10:00:00",
         "0",
         "00:06:00",
         "N/A"},
    };
    for (const Case& c : cases) {
        JobRecord job = Job("", {});
        job.state = c.state;
        job.started = c.started;
        job.finished = c.finished;
        // An every-Nth of 0 must not end in a division by zero. Taken as 1 it leaves 100 - 50 = 50
        // frames, at 3600 / 50 = 72 seconds each, one hour in all.
        job.everyNth = c.nth;
        JobProgress progress{};
        progress.framesProcessed = c.processed;
        progress.progressTime = c.progressTime;
        // One record serves as both estimate and progress here. A null estimate is what makes the
        // time to completion "N/A", even for an active job.
        const DetailRows rows =
            JobSummaryRows(job, c.estimate ? &progress : nullptr, progress, Time);
        EXPECT_EQ(Value(rows, "Job Started"), c.started_text) << c.what;
        EXPECT_EQ(Value(rows, "Job Finished"), c.finished_text) << c.what;
        EXPECT_EQ(Value(rows, "Global Elapsed Time"), c.elapsed) << c.what;
        EXPECT_EQ(Value(rows, "Remaining Frames"), c.remaining) << c.what;
        EXPECT_EQ(Value(rows, "Average Time Per Frame"), c.average) << c.what;
        EXPECT_EQ(Value(rows, "Estimated time to completion"), c.eta) << c.what;
    }
}

// An estimate is wanted only when the job is active, the first flag is off and the second is on.
// Each refusal below changes one of these three and leaves the other two as they were.
TEST(JobSummary, EstimateOnlyForAWorkingActiveJobAndAspectRatio) {
    JobRecord job = Job("", {});
    job.state = kJobActive;
    EXPECT_TRUE(JobWantsEstimate(job, {false, true}));
    EXPECT_FALSE(JobWantsEstimate(job, {true, true}));
    EXPECT_FALSE(JobWantsEstimate(job, {false, false}));
    job.state = kJobInactive;
    EXPECT_FALSE(JobWantsEstimate(job, {false, true}));

    job.width = 720;
    job.height = 486;
    job.pixelAspect = 0.9f;
    EXPECT_EQ(Value(JobSummaryRows(job, nullptr, JobProgress{}, Time), "Image Aspect Ratio"),
              "1.333");
    // A height of 0 leaves nothing to divide by, so the ratio reads "N/A".
    job.height = 0;
    EXPECT_EQ(Value(JobSummaryRows(job, nullptr, JobProgress{}, Time), "Image Aspect Ratio"),
              "N/A");
}

// The table has the same rows whatever the job holds, so a row can be found by its index, as the
// loop at the end does.
TEST(Advanced, EighteenRowsAtFixedPositions) {
    JobRecord job = Job("", {});
    // shown bits alternate, and the bits not shown (0x1, 0x2, 0x80) are set
    job.renderOptions = 0x4 | 0x10 | 0x40 | 0x200 | 0x800 | 0x1 | 0x2 | 0x80;
    job.objects = 12;
    job.faces = 3400;
    job.lights = 7;
    job.gammaCorrection = 1;
    job.outputGamma = 2.2f;
    job.inputGamma = 1.8f;
    EXPECT_EQ(AdvancedRows(job), (DetailRows{
                                     {true, "Rendering Parameters", ""},
                                     {false, "Video Color Check", "Yes"},
                                     {false, "Force Two Sided", "No"},
                                     {false, "Render Hidden Objects", "Yes"},
                                     {false, "Render Atmospheric Effects", "No"},
                                     {false, "Super Black", "Yes"},
                                     {false, "Nth Serial Numbering", "No"},
                                     {false, "Dither 256", "Yes"},
                                     {false, "Dither True Color", "No"},
                                     {false, "Render Fields", "Yes"},
                                     {true, "Scene", ""},
                                     {false, "Objects", "12"},
                                     {false, "Faces", "3400"},
                                     {false, "Lights", "7"},
                                     {true, "Gamma Handling", ""},
                                     {false, "Output Gamma Correction", "Yes"},
                                     {false, "   Global Output Gamma", "2.200"},
                                     {false, "   Global Input Gamma", "1.800"},
                                 }));
    // each shown bit alone turns on its own row and no other
    const uint32_t bits[] = {0x4, 0x8, 0x10, 0x20, 0x40, 0x100, 0x200, 0x400, 0x800};
    // Row 0 is the heading, so bits[i] belongs to row i + 1: 0x100, at index 5, turns on row 6,
    // "Nth Serial Numbering". The bits skip 0x80, so a row's bit cannot be had by shifting alone.
    for (size_t i = 0; i < std::size(bits); ++i) {
        job.renderOptions = bits[i];
        const DetailRows rows = AdvancedRows(job);
        for (size_t row = 1; row <= std::size(bits); ++row) {
            EXPECT_EQ(rows[row].value, row == i + 1 ? "Yes" : "No")
                << bits[i] << " " << rows[row].label;
        }
    }
}

TEST(ServerTabs, StatusAndSystemRows) {
    // The job's state comes first: unless the job is active the server reads "Inactive", whatever
    // its own state. Only for an active job does the server's state choose the text.
    EXPECT_EQ(ServerStatusRows(kJobInactive, kFailedConnection)[0].value, "Inactive");
    EXPECT_EQ(ServerStatusRows(kJobComplete, kAssignedActive)[0].value, "Inactive");
    EXPECT_EQ(ServerStatusRows(kJobActive, kExcludedFromJob)[0].value, "Excluded from Job");
    EXPECT_EQ(ServerStatusRows(kJobActive, kAssignedOtherJob)[0].value,
              "Assigned but active with another job");

    // The second number matters by processor kind: it is written out after Alpha, and picks
    // between Pentium and the general x86 name for Intel. A kind not listed reads "Unknown".
    EXPECT_EQ(ProcessorText(2, 5), "Alpha 5");
    EXPECT_EQ(ProcessorText(0, 5), "Intel Pentium");
    EXPECT_EQ(ProcessorText(0, 9), "Intel x86");
    EXPECT_EQ(ProcessorText(3, 0), "Power PC");
    EXPECT_EQ(ProcessorText(9, 6), "Unknown");

    SystemBlock s{};
    SetFieldText(s.userName, "render");
    SetFieldText(s.tempDirectory, "C:\\TEMP");
    // Sizes are divided by 1024 when large enough, 67108864 / 1024 = 65536 kBytes, while 512 stays
    // in bytes.
    s.totalPhysical = 67108864;
    s.availablePhysical = 512;
    s.processorCount = 2;
    s.platformId = 1;
    // A major version of 0 means no version row, so the build number follows the operating system
    // directly, at 13.
    s.majorVersion = 0;
    s.buildNumber = 950;
    DetailRows server = SystemRows(s, std::nullopt);
    EXPECT_EQ(server[4], (DetailRow{false, "Total physical memory", "65536 kBytes"}));
    EXPECT_EQ(server[5], (DetailRow{false, "Available physical memory", "512 Bytes"}));
    // The block does hold a directory, yet the server's table does not show it; the manager's
    // table, made from the same block, does.
    EXPECT_EQ(server[10], (DetailRow{false, "TEMP directory", "N/A"}));
    EXPECT_EQ(server[12], (DetailRow{false, "Operating system", "Windows 95"}));
    EXPECT_EQ(server[13], (DetailRow{false, "Build number", "950"})); // no version row
    EXPECT_EQ(server.size(), 14u);                                    // no extra text

    ManagerInfo info{};
    info.system = s;
    info.system.majorVersion = 5;
    info.system.platformId = 2;
    // The version is kept times 100, so 250 reads 2.500. Its row comes before the operating system
    // and moves that from 12 to 13.
    info.versionTimes100 = 250;
    const DetailRows manager = ManagerConfigurationRows(info);
    EXPECT_EQ(manager[10], (DetailRow{false, "TEMP directory", "C:\\TEMP"}));
    EXPECT_EQ(manager[12], (DetailRow{false, "Manager version", "2.500"}));
    EXPECT_EQ(manager[13], (DetailRow{false, "Operating system", "Windows NT"}));
    EXPECT_EQ(manager[14], (DetailRow{false, "Operating system version", "5.0"}));
}

// Each share is the fastest average divided by the server's own: 10 / 40 = 25%. Server 9 is not in
// the model and gets no row, and its 1 second does not count as the fastest either, or "fast"
// would read 10%. Server 3 has no frames to divide by and is left out. Rows keep the order of the
// statistics, not of the model.
TEST(ServerStatistics, FastestAverageSetsTheShare) {
    QueueModel model;
    model.AppendServer(MakeServer("fast", 1));
    model.AppendServer(MakeServer("slow", 2));
    model.AppendServer(MakeServer("idle", 3));
    const DetailRows rows = ServerStatisticsRows(
        {MakeStats(2, 400, 10), MakeStats(9, 1, 1), MakeStats(3, 50, 0), MakeStats(1, 100, 10)},
        model);
    EXPECT_EQ(rows, (DetailRows{{false, "slow", "40.000 average seconds  -  25.000% overall"},
                                {false, "fast", "10.000 average seconds  -  100.000% overall"}}));

    // An average of 0 cannot be divided by, so its own share is "N/A". The other server's 0.010%
    // is what a fastest average of 0.0001 seconds would give.
    const DetailRows zero = ServerStatisticsRows({MakeStats(1, 0, 4), MakeStats(2, 1, 1)}, model);
    EXPECT_EQ(zero[0].value, "0.000 average seconds  -  N/A overall");
    EXPECT_EQ(zero[1].value, "1.000 average seconds  -  0.010% overall");

    const DetailRows none = {{true, "Not Available", ""}};
    EXPECT_EQ(ServerStatisticsRows({}, model), none);
    // When no entry survives the filtering, the result is the same single heading as for no
    // statistics at all.
    EXPECT_EQ(ServerStatisticsRows({MakeStats(9, 5, 5), MakeStats(3, 5, 0)}, model), none);
}

TEST(ManagerStatus, CountersInOrder) {
    ManagerInfo info{};
    info.jobs = 10;
    info.servers = 8;
    info.jobsServiced = 3;
    // Beyond the largest signed 32-bit number, 2147483647, so the count reads negative if it is
    // ever formatted as signed.
    info.tcpRequests = 4000000000u;
    const DetailRows rows = ManagerStatusRows(info, Time);
    // Has to hold before the rows are read by index below.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1], (DetailRow{false, "Number of Jobs", "10"}));
    EXPECT_EQ(rows[2], (DetailRow{false, "Number of Servers", "8"}));
    EXPECT_EQ(rows[4], (DetailRow{true, "Network", ""}));
    EXPECT_EQ(rows[5], (DetailRow{false, "TCP requests serviced", "4000000000"}));
}

} // namespace
