// A job at a glance: its servers counted by what they do, its state in words, its progress as
// a percentage and a frame count, and the estimate by the summary tab's rule.

#include "details/job_overview.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// One job listing servers 1.. in `states` (one letter each: i idle, a active, f failed
// rendering, c failed connection, n not present, x excluded, o with another job), plus an
// entry for a server the table does not know, which counts for nothing.
QueueModel Farm(uint16_t jobState, const std::string& states) {
    QueueModel model;
    std::vector<JobServerEntry> entries;
    for (size_t s = 0; s < states.size(); ++s) {
        const auto id = static_cast<uint32_t>(s + 1);
        model.AppendServer(MakeServer("r" + std::to_string(id), id));
        const int32_t state = states[s] == 'i'   ? kAssignedIdle
                              : states[s] == 'a' ? kAssignedActive
                              : states[s] == 'f' ? kFailedRendering
                              : states[s] == 'c' ? kFailedConnection
                              : states[s] == 'n' ? kAssignedNotPresent
                              : states[s] == 'o' ? kAssignedOtherJob
                                                 : kExcludedFromJob;
        entries.push_back({id, state, 0, 0});
    }
    entries.push_back({999, kFailedRendering, 0, 0});
    JobRecord job = MakeJob("shot", static_cast<int32_t>(entries.size()));
    job.state = jobState;
    model.AddLoadedEntries(model.AppendJob(job), entries);
    return model;
}

TEST(JobOverview, StateWordsAndServerCounts) {
    const struct {
        uint16_t state;
        const char* servers;
        JobServerCounts counts;
        const char* words;
        const char* serversText;
    } cases[] = {
        {kJobActive,
         "aaiiiffx",
         {5, 2, 7},
         "Active - 2 of 7 servers failed",
         "5 working, 2 failed, 7 in all"},
        {kJobActive,
         "aicxx",
         {2, 1, 3},
         "Active - 1 of 3 servers failed",
         "2 working, 1 failed, 3 in all"},
        {kJobActive, "ai", {2, 0, 2}, "Active", "2 working, 0 failed, 2 in all"},
        {kJobActive,
         "nox",
         {0, 0, 2},
         "Active - no server working",
         "0 working, 0 failed, 2 in all"},
        {kJobActive, "", {0, 0, 0}, "Active - no server working", "0 working, 0 failed, 0 in all"},
        {kJobInactive, "af", {1, 1, 2}, "Inactive", "1 working, 1 failed, 2 in all"},
        {kJobComplete, "x", {0, 0, 0}, "Complete", "0 working, 0 failed, 0 in all"},
        {300, "a", {1, 0, 1}, "Unknown State", "1 working, 0 failed, 1 in all"},
    };
    for (const auto& c : cases) {
        const QueueModel model = Farm(c.state, c.servers);
        const JobServerCounts counts = CountJobServers(model, 0);
        EXPECT_EQ(counts, c.counts) << c.servers;
        EXPECT_EQ(JobStateWords(c.state, counts), c.words) << c.servers;
        EXPECT_EQ(JobServersText(counts), c.serversText) << c.servers;
    }
    EXPECT_EQ(CountJobServers(Farm(kJobActive, "a"), 1), JobServerCounts{}); // no such job
}

TEST(JobOverview, EveryJobCountedAtOnceAsOneByOne) {
    QueueModel model = Farm(kJobActive, "aaiiiffx");
    // a second job naming the same servers and ids the table does not have
    JobRecord other = MakeJob("other", 3);
    model.AddLoadedEntries(model.AppendJob(other),
                           std::vector<JobServerEntry>{{2, kFailedConnection, 0, 0},
                                                       {77, kAssignedActive, 0, 0},
                                                       {1u << 31, kFailedRendering, 0, 0}});
    const std::vector<JobServerCounts> all = CountAllJobServers(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], CountJobServers(model, 0));
    EXPECT_EQ(all[1], CountJobServers(model, 1));
    EXPECT_EQ(all[1], (JobServerCounts{0, 1, 1}));
    EXPECT_TRUE(CountAllJobServers(QueueModel{}).empty());
}

// The counter takes what it found at a position of one job for the next when the id there is
// the same: random farms whose jobs mostly list the same servers in the same order, with ids
// the table lacks (0 among them), ids listed twice, servers sharing an id, every state code,
// against counting each job on its own.
TEST(JobOverview, CounterAgreesWithCountingEachJob) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        QueueModel model;
        const int servers = static_cast<int>(rng() % 8);
        for (int s = 0; s < servers; ++s) {
            const auto id = static_cast<uint32_t>(rng() % 5 == 0 ? rng() % 3 : s + 1);
            model.AppendServer(MakeServer("r" + std::to_string(s), id));
        }
        std::vector<uint32_t> usual;
        for (int s = 0; s < servers + 2; ++s) {
            usual.push_back(static_cast<uint32_t>(s));
        }
        const int jobs = static_cast<int>(rng() % 12);
        for (int j = 0; j < jobs; ++j) {
            std::vector<JobServerEntry> entries;
            const size_t n = rng() % (usual.size() + 3);
            for (size_t e = 0; e < n; ++e) {
                const uint32_t id = e < usual.size() && rng() % 4 != 0
                                        ? usual[e]
                                        : static_cast<uint32_t>(rng() % (servers + 4));
                entries.push_back({id, static_cast<int32_t>(8 + rng() % 11), 0, 0});
            }
            JobRecord r = MakeJob("j" + std::to_string(j), static_cast<int32_t>(entries.size()));
            model.AddLoadedEntries(model.AppendJob(r), entries);
        }
        const std::vector<JobServerCounts> all = CountAllJobServers(model);
        ASSERT_EQ(all.size(), static_cast<size_t>(jobs));
        for (int j = 0; j < jobs; ++j) {
            EXPECT_EQ(all[static_cast<size_t>(j)], CountJobServers(model, j))
                << "round " << round << " job " << j;
        }
    }
}

TEST(JobOverview, PercentAndFrames) {
    const struct {
        int32_t first, last, step, processed;
        int percent;
        const char* frames;
    } cases[] = {
        {1, 33, 1, 10, 30, "10/33"},  {0, 99, 1, 0, 0, "0/100"},  {1, 100, 2, 50, 100, "50/50"},
        {1, 10, 1, 12, 100, "12/10"}, {1, 10, 0, 5, 50, "5/10"}, // a step below 1 counts as 1
        {5, 4, 1, 3, 0, "3/0"},                                  // wants no frames: 0 %
        {10, 1, 1, 0, 0, "0/-8"},     {1, 10, 1, -4, 0, "-4/10"},
    };
    for (const auto& c : cases) {
        JobRecord job = MakeJob("shot", 0);
        job.firstFrame = c.first;
        job.lastFrame = c.last;
        job.everyNth = c.step;
        EXPECT_EQ(ProgressPercent(job, c.processed), c.percent) << c.frames;
        EXPECT_EQ(FramesText(job, c.processed), c.frames);
    }
}

TEST(JobOverview, EstimateByTheSummaryRule) {
    JobRecord job = MakeJob("shot", 0);
    job.firstFrame = 1;
    job.lastFrame = 30;
    job.everyNth = 1;
    job.started = {2026, 12, 1, 21, 4, 0, 0, 0};
    JobProgress progress{};
    progress.framesProcessed = 10;
    progress.progressTime = {2026, 12, 1, 21, 4, 10, 0, 0}; // ten minutes for ten frames
    EXPECT_EQ(EstimatedTimeText(job, &progress), "00:20:00");
    EXPECT_EQ(EstimatedTimeText(job, nullptr), "N/A");
    progress.framesProcessed = 0;
    EXPECT_EQ(EstimatedTimeText(job, &progress), "N/A");
}

} // namespace

namespace {

// What the filter keeps: a job whose name, submitter or state words hold the text, A-Z without
// regard to case; every job for an empty text.
TEST(JobOverview, TheFilterRule) {
    JobRecord job = MakeJob("Shot3_Forest", 0);
    job.state = kJobActive;
    std::memcpy(job.textArea, "Alice", 6);
    job.submitterOffset = 0;
    job.outputsOffset = 6;
    const JobServerCounts failing{3, 2, 8};
    const JobServerCounts fine{3, 0, 3};
    const struct {
        const char* text;
        const JobServerCounts& servers;
        bool kept;
    } cases[] = {
        {"", fine, true},          {"shot3", fine, true},          {"SHOT3_f", fine, true},
        {"forest", fine, true},    {"alice", fine, true},          {"LIC", fine, true},
        {"failed", failing, true}, {"failed", fine, false},        {"2 of 8", failing, true},
        {"active", fine, true},    {"inactive", fine, false},      {"bob", fine, false},
        {"shot4", fine, false},    {"Shot3_Forest_", fine, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JobMatchesFilter(job, c.servers, c.text), c.kept) << c.text;
    }
    job.state = kJobInactive;
    EXPECT_TRUE(JobMatchesFilter(job, failing, "inactive"));
    EXPECT_FALSE(JobMatchesFilter(job, failing, "failed")) << "an inactive job says nothing of it";
}

} // namespace
