// The progress answers kept for the views: each stays with its job across a load (marked as
// asked before it) and goes with it; nothing is carried into a load compared with nothing.

#include "net/job_progress_cache.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

namespace {

void Load(QueueModel& model, const std::vector<std::string>& jobs) {
    model.BeginLoad();
    model.AppendServer(MakeServer("r1", 1));
    for (const std::string& name : jobs) {
        model.AddLoadedEntries(model.AppendJob(MakeJob(name, 0)), {});
    }
    model.EndLoad(true);
}

JobProgress Frames(int32_t n) {
    JobProgress p{};
    p.framesProcessed = n;
    return p;
}

int32_t FramesOf(const JobProgressCache& cache, int job) {
    const JobProgressCache::Entry* e = cache.Find(job);
    return e == nullptr ? -1 : e->progress.framesProcessed;
}

TEST(JobProgressCache, AnswersFollowTheirJobs) {
    QueueModel model;
    JobProgressCache cache(model);
    std::vector<int> told;
    cache.AddChangedListener([&](int job) { told.push_back(job); });
    Load(model, {"a", "b", "c"});
    cache.Set(0, Frames(10));
    cache.Set(2, Frames(30));
    cache.Set(7, Frames(70)); // no such job: nothing
    EXPECT_EQ(FramesOf(cache, 0), 10);
    EXPECT_EQ(FramesOf(cache, 1), -1);
    EXPECT_TRUE(cache.Fresh(0));

    Load(model, {"c", "new", "a"}); // b gone, c and a moved
    EXPECT_EQ(FramesOf(cache, 0), 30);
    EXPECT_EQ(FramesOf(cache, 1), -1);
    EXPECT_EQ(FramesOf(cache, 2), 10);
    EXPECT_FALSE(cache.Fresh(0)) << "asked in the load before: worth asking again";
    cache.Set(0, Frames(31));
    EXPECT_TRUE(cache.Fresh(0));

    model.RemoveJob(0); // "new" and "a" move up
    EXPECT_EQ(FramesOf(cache, 1), 10);
    model.ClearQueue();
    Load(model, {"a"}); // compared with nothing: nothing carried
    EXPECT_EQ(FramesOf(cache, 0), -1);
    EXPECT_EQ(told, (std::vector<int>{-1, 0, 2, -1, 0, -1, -1, -1}));
}

} // namespace
