#pragma once
// One tick of the live updates: the progress of the jobs a view shows, and the logs of the
// jobs whose failed servers a view shows, asked of the manager without reloading the queue.
// Plain code over the session, so a tick is tested against the scripted manager.

#include "details/failure_reasons.h"
#include "net/job_progress_cache.h"
#include "net/manager_session.h"
#include "net/queue_model.h"

#include <vector>

class LivePoll {
  public:
    LivePoll(ManagerSession& session, QueueModel& model, JobProgressCache& progress,
             FailureReasons& reasons);

    // GPRG for each job of `progressJobs` (model indices, each asked once, in order), then
    // the log of each job of `logJobs`. Stops at once when the connection is lost: false.
    bool Tick(const std::vector<int>& progressJobs, const std::vector<int>& logJobs);

  private:
    ManagerSession& session_;
    QueueModel& model_;
    JobProgressCache& progress_;
    FailureReasons& reasons_;
};
