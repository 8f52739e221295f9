// Which image each tree item shows, by the states in the model.

#include "support/farm_bytes.h"
#include "tree/tree_images.h"

#include <gtest/gtest.h>

namespace {

// The image depends on both states together: kFailedRendering gives 9 under an active job but 7
// under an inactive one, and kExcludedFromJob gives 10 under both but 7 once the job is complete.
// The last row passes a bare 300 as the job state and expects 0.
TEST(TreeImages, ServersByJobStateAndAssignment) {
    struct Case {
        uint16_t job;
        int32_t state;
        uint8_t image;
    } cases[] = {
        {kJobComplete, kAssignedActive, 7},   {kJobComplete, kExcludedFromJob, 7},
        {kJobActive, kAssignedIdle, 8},       {kJobActive, kAssignedActive, 8},
        {kJobActive, kAssignedOtherJob, 7},   {kJobActive, kFailedRendering, 9},
        {kJobActive, kFailedConnection, 9},   {kJobActive, kExcludedFromJob, 10},
        {kJobActive, kAssignedNotPresent, 7}, {kJobActive, kAssignedOutOfSchedule, 7},
        {kJobInactive, kAssignedActive, 7},   {kJobInactive, kExcludedFromJob, 10},
        {kJobInactive, kFailedRendering, 7},  {300, kAssignedActive, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerImage(c.job, c.state), c.image) << c.job << " " << c.state;
    }
}

// The servers' states matter here only for active jobs: one failed server among working ones gives
// 2, and none at work gives 3. The inactive job expects 0 although its server is active.
TEST(TreeImages, JobsByStateAndTheirServers) {
    struct Case {
        uint16_t state;
        std::vector<int32_t> servers;
        uint8_t image;
    } cases[] = {
        {kJobComplete, {kAssignedActive}, 5},
        {kJobActive, {kAssignedIdle, kAssignedActive}, 1},
        {kJobActive, {kAssignedActive, kFailedRendering}, 2},
        {kJobActive, {kAssignedNotPresent, kExcludedFromJob}, 3},
        {kJobInactive, {kAssignedActive}, 0},
    };
    for (const Case& c : cases) {
        QueueModel model;
        std::vector<JobServerEntry> entries;
        for (size_t i = 0; i < c.servers.size(); ++i) {
            // Ids count from 1, and the server and its entry share the id, which ties them
            // together.
            const auto id = static_cast<uint32_t>(i + 1);
            model.AppendServer(MakeServer("r" + std::to_string(i), id));
            entries.push_back({id, c.servers[i], 0, 0});
        }
        JobRecord record = MakeJob("job", static_cast<int32_t>(entries.size()));
        record.state = c.state;
        const int job = model.AppendJob(record);
        // The entries go in last because they need the index that AppendJob returned.
        model.AddLoadedEntries(job, entries);
        EXPECT_EQ(JobImage(model, job), c.image) << c.state;
    }
}

} // namespace
