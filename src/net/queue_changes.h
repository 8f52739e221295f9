#pragma once
// What a complete load changed in the queue, compared with the queue as it stood when the load
// began: the previous complete load with every change made to the model since (a job's or an
// entry's state set, a job removed, all jobs removed). That is what every listener was told,
// so a view that follows the notices stays true by applying these lists.
//
// Jobs pair by name, byte for byte; the manager may list a name more than once, and then the
// first job of that name pairs with the first of the earlier queue, the second with the second.
// Within a paired job, entries pair by server id the same way, by occurrence.
//
// Job and entry indices are those of the model after the load, so a job listed twice is named
// without doubt; its name is FieldText(model.Job(job).record.name).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct JobStateChange {
    int job;
    uint16_t before;
    uint16_t after;
};

// A server whose assignment state within a paired job changed, or that the job began or
// stopped listing.
struct EntryStateChange {
    int job;
    int entry; // -1 when the job lists the server no more
    uint32_t serverId;
    std::optional<int32_t> before; // none: the job did not list the server before
    std::optional<int32_t> after;  // none: the job lists it no more
};

struct RemovedJob {
    int previousIndex; // where the job stood before the load
    std::string name;
};

struct QueueChanges {
    // false: there was nothing to compare with (the first load after connecting, after the queue
    // was cleared or after a load failed). The lists are empty then: whatever the queue holds was
    // so already when the listeners first saw it, and nothing in it is news.
    bool compared = false;
    // Per job after the load, the index it had before, or -1 for a job added: what a view
    // that keeps something per job carries over, and how it sees jobs that moved.
    std::vector<int> previousIndex;
    std::vector<int> addedJobs;            // ascending
    std::vector<RemovedJob> removedJobs;   // by previous index, ascending
    std::vector<JobStateChange> jobStates; // by job, ascending
    // by job; within a job the entries it lists in their order, then those it lists no more
    std::vector<EntryStateChange> entryStates;

    bool Empty() const {
        return addedJobs.empty() && removedJobs.empty() && jobStates.empty() && entryStates.empty();
    }
};
