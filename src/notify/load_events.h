#pragma once
// LoadEvents: what is news in a load or a progress answer, for the desktop notifications. It
// compares as the model does (QueueChanges: a load against what the views were last told) and
// keeps per job what the progress answers showed, so that a job seen reaching its last frame
// is told once, not again when the next load shows it complete.
//
// Nothing that was already so when the queue was first seen is news: a load with nothing to
// compare with (after connecting, after the queue was cleared) tells nothing and starts the
// comparison afresh, and a progress answer counts only against an earlier answer for the job.

#include "details/failure_reasons.h"
#include "net/queue_changes.h"
#include "net/queue_model.h"
#include "notify/notice_texts.h"
#include "proto/query_records.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LoadEvents {
  public:
    // A load completed: the jobs that became complete (paired jobs whose state went to
    // "Complete", and jobs added complete) and the servers that newly failed (an assignment
    // state that went to 12 or 17 from anything else, or a failed server of a job added), with
    // the reason the job's log already gave. `changes` is the model's notice of this load.
    QueueEvents FromLoad(const QueueChanges& changes, const QueueModel& model,
                         const FailureReasons* reasons);
    // A progress answer for the job at this index: its completion, when the job is active and
    // the answer shows every wanted frame processed while an earlier one showed fewer.
    std::optional<JobCompleted> FromProgress(int job, const QueueModel& model,
                                             const JobProgress& progress);
    // The entry was given this state by the program (a retry puts a failed server back to 10):
    // the reason known now belongs to the failure that ends here.
    void EntryStateSet(int job, int entry, const QueueModel& model, const FailureReasons* reasons);
    void JobRemoved(int job);
    // Every job is gone, or the whole queue.
    void Clear();

  private:
    // What the progress answers showed of one job since it was first seen.
    struct JobWatch {
        std::optional<int32_t> frames;
        SYSTEMTIME progressTime{};
        // Told complete from its progress: its state going to "Complete" is no news then.
        bool toldComplete = false;
    };
    using ServerKey = std::pair<std::string, std::string>; // job name, folded server name

    JobWatch& Watch(int job);
    // The reason the log holds for a new failure, unless it is the one that was known when the
    // server's previous failure on the job ended: a log not read since says nothing yet of
    // this failure.
    std::optional<LastError> FreshReason(const QueueModel& model, int job, std::string_view server,
                                         const FailureReasons* reasons);
    void NoteFailureEnded(const QueueModel& model, int job, std::string_view server,
                          const FailureReasons* reasons);

    std::vector<JobWatch> jobs_; // by the model's job index
    std::map<ServerKey, LastError> endedReasons_;
};
