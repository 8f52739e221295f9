/*
 * Sends the requests of one tick in order, progress before logs, storing each progress answer
 * under the job's model index and leaving the logs to the failure reasons.
 */
#include "live_poll.h"

#include <algorithm>
#include <string>

LivePoll::LivePoll(ManagerSession& session, QueueModel& model, JobProgressCache& progress,
                   FailureReasons& reasons)
    : session_(session), model_(model), progress_(progress), reasons_(reasons) {}

bool LivePoll::Tick(const std::vector<int>& progressJobs, const std::vector<int>& logJobs) {
    std::vector<int> asked;
    asked.reserve(progressJobs.size());
    for (const int job : progressJobs) {
        // Repeats and indices outside the model are dropped: with five jobs, {2, 2, 9} sends one
        // request, for job 2.
        if (job < 0 || job >= model_.JobCount() ||
            std::find(asked.begin(), asked.end(), job) != asked.end()) {
            continue;
        }
        asked.push_back(job);
        const std::string name(FieldText(model_.Job(job).record.name));
        JobProgress progress{};
        const int ok = session_.GetJobProgress(name, progress);
        if (!session_.SessionExists()) {
            return false;
        }
        // A zero answer keeps the progress cached earlier.
        if (ok != 0) {
            progress_.Set(job, progress);
        }
    }
    for (const int job : logJobs) {
        if (!reasons_.Refresh(session_, model_, job)) {
            return false;
        }
    }
    return true;
}
