/*
 * Turns the model's change list, or one progress answer, into the completions and failures worth
 * telling. A watch per job, indexed like the model's jobs, moves along to the new indexes on a
 * compared load, and its told mark keeps the load and the progress answers from both telling the
 * same completion. A map keyed by names instead of indexes holds the reason known when a failure
 * ended, so that a new failure is not given an old text. The owner has to report removed jobs, or
 * later watches would belong to the wrong jobs.
 */
#include "notify/load_events.h"

#include "details/job_overview.h"
#include "details/tab_fills.h"

#include <algorithm>
#include <utility>

namespace {

std::string JobName(const QueueModel& model, int job) {
    return std::string(FieldText(model.Job(job).record.name));
}

// The name of the server an entry names, or none for a server the table does not know (the
// views pass those over as well).
std::optional<std::string> ServerName(const QueueModel& model, uint32_t serverId) {
    const int s = model.FindServerById(serverId);
    if (s < 0) {
        return std::nullopt;
    }
    return std::string(FieldText(model.Servers()[static_cast<size_t>(s)].name));
}

} // namespace

// Grows the list on demand, so a job without a watch gets an empty one. Callers must rule out a
// negative index first, and the reference holds only until the list grows again.
LoadEvents::JobWatch& LoadEvents::Watch(int job) {
    if (jobs_.size() <= static_cast<size_t>(job)) {
        jobs_.resize(static_cast<size_t>(job) + 1);
    }
    return jobs_[static_cast<size_t>(job)];
}

QueueEvents LoadEvents::FromLoad(const QueueChanges& changes, const QueueModel& model,
                                 const FailureReasons* reasons) {
    QueueEvents events;
    const auto jobCount = static_cast<size_t>(model.JobCount());
    if (!changes.compared) {
        Clear();
        jobs_.resize(jobCount);
        return events;
    }
    // what each job's answers showed goes with the job to where it stands now
    std::vector<JobWatch> carried(jobCount);
    // previousIndex gives the old index of each new one, negative when there is none. With {2, -1,
    // 0}, job 0 takes over watch 2, job 1 starts empty and job 2 takes over watch 0.
    for (size_t j = 0; j < jobCount && j < changes.previousIndex.size(); ++j) {
        const int before = changes.previousIndex[j];
        if (before >= 0 && static_cast<size_t>(before) < jobs_.size()) {
            carried[j] = jobs_[static_cast<size_t>(before)];
        }
    }
    jobs_ = std::move(carried);

    // gathered with the job's index, to be told in queue order as the tree lists them
    std::vector<std::pair<int, JobCompleted>> completedAt;
    std::vector<std::pair<int, ServerFailed>> failedAt;
    auto completed = [&](int job) {
        JobWatch& watch = Watch(job);
        // The exchange sets the mark even when the completion is told here, so a later progress
        // answer stays silent too.
        if (std::exchange(watch.toldComplete, true)) {
            return; // told when its last frame was reached
        }
        const JobRecord& record = model.Job(job).record;
        // The watch keeps only the time of the last progress answer, so that is all JobElapsed
        // gets here; without any answer the time is all zeros.
        JobProgress last{};
        last.progressTime = watch.progressTime;
        completedAt.emplace_back(
            job, JobCompleted{JobName(model, job), FramesWanted(record), JobElapsed(record, last)});
    };
    auto failed = [&](int job, uint32_t serverId, int32_t state) {
        const std::optional<std::string> server = ServerName(model, serverId);
        if (server) {
            failedAt.emplace_back(job, ServerFailed{JobName(model, job), *server, state,
                                                    FreshReason(model, job, *server, reasons)});
        }
    };

    for (const JobStateChange& s : changes.jobStates) {
        if (s.job < 0 || s.job >= model.JobCount()) {
            continue;
        }
        if (s.after == kJobComplete && s.before != kJobComplete) {
            completed(s.job);
        } else if (s.before == kJobComplete && s.after != kJobComplete) {
            Watch(s.job) = JobWatch{}; // run again: its progress starts afresh
        }
    }
    for (const int job : changes.addedJobs) {
        if (job < 0 || job >= model.JobCount()) {
            continue;
        }
        if (model.Job(job).record.state == kJobComplete) {
            completed(job);
        }
        for (const JobServer& e : model.Job(job).entries) {
            if (IsFailedState(e.state)) {
                failed(job, e.serverId, e.state);
            }
        }
    }
    for (const EntryStateChange& e : changes.entryStates) {
        if (e.job < 0 || e.job >= model.JobCount() || !e.after) {
            continue;
        }
        // An entry with no earlier state counts as not failed, so one that turns up already failed
        // is told. A move from 12 to 17 stays within the failed states and is not.
        const bool wasFailed = e.before && IsFailedState(*e.before);
        if (IsFailedState(*e.after) && !wasFailed) {
            failed(e.job, e.serverId, *e.after);
        } else if (!IsFailedState(*e.after)) {
            // This covers any change to a state that is not failed, whatever the state before: a
            // reason the log holds by now cannot belong to a failure still to come.
            if (const std::optional<std::string> server = ServerName(model, e.serverId)) {
                NoteFailureEnded(model, e.job, *server, reasons);
            }
        }
    }
    // Only the index is compared, and the sort is stable, so several failures on one job keep the
    // order in which they were gathered.
    const auto byJob = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(completedAt.begin(), completedAt.end(), byJob);
    std::stable_sort(failedAt.begin(), failedAt.end(), byJob);
    for (auto& c : completedAt) {
        events.completed.push_back(std::move(c.second));
    }
    for (auto& f : failedAt) {
        events.failed.push_back(std::move(f.second));
    }
    return events;
}

std::optional<JobCompleted> LoadEvents::FromProgress(int job, const QueueModel& model,
                                                     const JobProgress& progress) {
    if (job < 0 || job >= model.JobCount()) {
        return std::nullopt;
    }
    JobWatch& watch = Watch(job);
    const JobRecord& record = model.Job(job).record;
    const int64_t wanted = FramesWanted(record);
    const std::optional<int32_t> before = std::exchange(watch.frames, progress.framesProcessed);
    watch.progressTime = progress.progressTime;
    if (progress.framesProcessed < wanted) {
        watch.toldComplete = false; // back to work: its end is news again
        return std::nullopt;
    }
    // With 33 frames wanted, answers of 20 and then 33 tell the completion. A first answer of 33
    // has nothing before it, and a second 33 follows one that was already full, so both tell
    // nothing.
    if (record.state != kJobActive || wanted <= 0 || !before || *before >= wanted ||
        watch.toldComplete) {
        return std::nullopt;
    }
    watch.toldComplete = true;
    return JobCompleted{JobName(model, job), wanted, JobElapsed(record, progress)};
}

// The state is read from the model, so the call has to come after the model was changed; an entry
// still in a failed state is passed over.
void LoadEvents::EntryStateSet(int job, int entry, const QueueModel& model,
                               const FailureReasons* reasons) {
    if (job < 0 || job >= model.JobCount() || entry < 0 ||
        static_cast<size_t>(entry) >= model.Job(job).entries.size()) {
        return;
    }
    const JobServer& e = model.Job(job).entries[static_cast<size_t>(entry)];
    if (IsFailedState(e.state)) {
        return;
    }
    if (const std::optional<std::string> server = ServerName(model, e.serverId)) {
        NoteFailureEnded(model, job, *server, reasons);
    }
}

void LoadEvents::JobRemoved(int job) {
    if (job >= 0 && static_cast<size_t>(job) < jobs_.size()) {
        // Later watches move down by one, in step with the model's indexes. A job past the end
        // never got a watch, so there is nothing to erase.
        jobs_.erase(jobs_.begin() + job);
    }
}

void LoadEvents::Clear() {
    jobs_.clear();
    endedReasons_.clear();
}

std::optional<LastError> LoadEvents::FreshReason(const QueueModel& model, int job,
                                                 std::string_view server,
                                                 const FailureReasons* reasons) {
    const LastError* known = reasons != nullptr ? reasons->Find(model, job, server) : nullptr;
    const auto ended = endedReasons_.find({JobName(model, job), FoldServerName(server)});
    std::optional<LastError> fresh;
    if (known != nullptr && (ended == endedReasons_.end() || !(ended->second == *known))) {
        fresh = *known;
    }
    // The ended reason is used up whether or not it matched, so it holds back an equal reason for
    // one new failure only.
    if (ended != endedReasons_.end()) {
        endedReasons_.erase(ended);
    }
    return fresh;
}

void LoadEvents::NoteFailureEnded(const QueueModel& model, int job, std::string_view server,
                                  const FailureReasons* reasons) {
    const LastError* known = reasons != nullptr ? reasons->Find(model, job, server) : nullptr;
    // Without a known reason, one noted earlier for the same job and server stays in place.
    if (known != nullptr) {
        endedReasons_[{JobName(model, job), FoldServerName(server)}] = *known;
    }
}
