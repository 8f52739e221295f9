/*
 * Derives what is said of a job from its record, its server entries and a progress answer. The
 * server counts come first: the state words are chosen from them, and the tool tip and the filter
 * both use those words. Frame totals feed the percentage and the frames text, while the time left
 * is worked out separately in floating point. Nothing is kept between calls, so each result is as
 * current as the model and progress passed in.
 */
#include "job_overview.h"

#include "failure_reasons.h"
#include "formatters.h"
#include "job_server_counter.h"
#include "tab_fills.h"

#include "platform/ascii.h"

#include <algorithm>

namespace {

// The rule of CountJobServers over one job's entries, `known(id)` telling the servers the
// table has.
template <typename Known>
JobServerCounts CountEntries(const std::vector<JobServer>& entries, const Known& known) {
    JobServerCounts counts;
    for (const JobServer& e : entries) {
        // An excluded entry is dropped before its server is looked up, which spares the lookup.
        if (e.state == kExcludedFromJob || !known(e.serverId)) {
            continue;
        }
        // An entry in another state, such as kAssignedOtherJob, counts here alone, so working and
        // failed together can be less than total.
        ++counts.total;
        if (e.state == kAssignedIdle || e.state == kAssignedActive) {
            ++counts.working;
        } else if (e.state == kFailedRendering || e.state == kFailedConnection) {
            ++counts.failed;
        }
    }
    return counts;
}

} // namespace

JobServerCounts CountJobServers(const QueueModel& model, int job) {
    if (job < 0 || job >= model.JobCount()) {
        return {};
    }
    return CountEntries(model.Job(job).entries,
                        [&](uint32_t id) { return model.FindServerById(id) >= 0; });
}

std::vector<JobServerCounts> CountAllJobServers(const QueueModel& model) {
    JobServerCounter counter(model.Servers());
    std::vector<JobServerCounts> counts;
    counts.reserve(static_cast<size_t>(model.JobCount()));
    // One counter serves all the jobs, because it reuses what it found for the job before at the
    // same entry position.
    for (const JobEntry& job : model.Jobs()) {
        counts.push_back(counter.Count(job.entries));
    }
    return counts;
}

std::string JobStateWords(uint16_t jobState, const JobServerCounts& servers) {
    if (jobState != kJobActive) {
        return JobStateText(jobState);
    }
    // Failures are tested before idleness, so a job with 2 of 8 servers failed and none working
    // reports the failures.
    if (servers.failed > 0) {
        return Format("Active - %d of %d servers failed", servers.failed, servers.total);
    }
    if (servers.working == 0) {
        return "Active - no server working";
    }
    return "Active";
}

std::string JobServersText(const JobServerCounts& servers) {
    return Format("%d working, %d failed, %d in all", servers.working, servers.failed,
                  servers.total);
}

int64_t FramesWanted(const JobRecord& job) {
    // Widened to 64 bits before subtracting, so extreme frame numbers do not overflow. Frames 0 to
    // 100 with step 3 give 101 / 3 = 33; a last frame below the first can give zero or a negative
    // count.
    return (static_cast<int64_t>(job.lastFrame) - job.firstFrame + 1) / EffectiveEveryNth(job);
}

int ProgressPercent(const JobRecord& job, int32_t framesProcessed) {
    const int64_t wanted = FramesWanted(job);
    if (wanted <= 0 || framesProcessed <= 0) {
        return 0;
    }
    // The product is taken in 64 bits and before the division: 10 of 33 frames give 1000 / 33 =
    // 30. More frames processed than wanted are held at 100.
    return static_cast<int>(std::min<int64_t>(100, int64_t{framesProcessed} * 100 / wanted));
}

std::string FramesText(const JobRecord& job, int32_t framesProcessed) {
    return Format("%d/%lld", framesProcessed, static_cast<long long>(FramesWanted(job)));
}

std::optional<uint64_t> EstimatedTimeLeft(const JobRecord& job, const JobProgress* estimate) {
    if (estimate == nullptr) {
        return std::nullopt;
    }
    const int64_t elapsed = JobElapsed(job, *estimate).value_or(0);
    const int32_t processed = estimate->framesProcessed;
    // An elapsed time that is not known was read as 0 above, so it ends here too, and the division
    // below never has a zero divisor.
    if (elapsed == 0 || processed == 0) {
        return std::nullopt;
    }
    // The frame count keeps its fraction here, unlike FramesWanted. For frames 0 to 100 with step
    // 3, 10 frames done in 60000 ms give 6000 ms a frame times 23.67 left, about 142000 ms, shown
    // as "00:02:22".
    const double wanted = (static_cast<double>(job.lastFrame) - job.firstFrame + 1) /
                          static_cast<double>(EffectiveEveryNth(job));
    const double left = static_cast<double>(elapsed) / processed * (wanted - processed);
    const auto ms = SaturatingCast<int64_t>(left);
    // a negative time (clocks that disagree, or more frames done than asked for) shows as zero
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

std::string EstimatedTimeText(const JobRecord& job, const JobProgress* estimate) {
    const std::optional<uint64_t> left = EstimatedTimeLeft(job, estimate);
    return left ? FormatDuration(*left) : "N/A";
}

int JobActiveWithServer(const QueueModel& model, int job, uint32_t serverId) {
    // Goes through the jobs in queue order and stops at the first match, so the earliest job wins
    // if several list the server as active.
    for (int j = 0; j < model.JobCount(); ++j) {
        if (j == job) {
            continue;
        }
        const int e = model.FindJobServerEntry(j, serverId);
        if (e >= 0 && model.Job(j).entries[static_cast<size_t>(e)].state == kAssignedActive) {
            return j;
        }
    }
    return -1;
}

std::string JobTipText(const QueueModel& model, int job, const JobProgressCache* progress) {
    if (job < 0 || job >= model.JobCount()) {
        return {};
    }
    const JobRecord& record = model.Job(job).record;
    std::string text = JobStateWords(record.state, CountJobServers(model, job));
    // Without a cache, or without an answer for this job in it, the tip ends after the state
    // words.
    if (const JobProgressCache::Entry* known =
            progress != nullptr ? progress->Find(job) : nullptr) {
        const int32_t frames = known->progress.framesProcessed;
        text += Format(", %d%% (%s)", ProgressPercent(record, frames),
                       FramesText(record, frames).c_str());
    }
    return text;
}

std::string ServerTipText(const QueueModel& model, int job, int entry,
                          const FailureReasons* reasons) {
    if (job < 0 || job >= model.JobCount()) {
        return {};
    }
    const JobEntry& j = model.Job(job);
    // The job's state is answered before the entry is checked, so a job that is not active gives
    // its state text even for an entry out of range.
    if (j.record.state != kJobActive) {
        return JobStateText(j.record.state);
    }
    if (entry < 0 || static_cast<size_t>(entry) >= j.entries.size()) {
        return {};
    }
    const JobServer& e = j.entries[static_cast<size_t>(entry)];
    if (e.state == kFailedRendering || e.state == kFailedConnection) {
        const int server = model.FindServerById(e.serverId);
        // The error is looked up by server name, so the entry's id must first be found in the
        // server table. The pointer stays null without reasons, for an unknown server or when
        // nothing was read for it, and the failure text is then made from the state alone.
        const LastError* error =
            reasons != nullptr && server >= 0
                ? reasons->Find(model, job,
                                FieldText(model.Servers()[static_cast<size_t>(server)].name))
                : nullptr;
        return ServerFailureText(e.state, error);
    }
    if (e.state == kAssignedOtherJob) {
        // When no other job has the server active, the plain state words below are used.
        if (const int other = JobActiveWithServer(model, job, e.serverId); other >= 0) {
            return std::string(AssignmentStateText(e.state)) + " (" +
                   std::string(FieldText(model.Job(other).record.name)) + ")";
        }
    }
    const char* text = AssignmentStateText(e.state);
    return *text != '\0' ? text : "Unknown";
}

namespace {
// Only `text` is folded while comparing; `folded` must already be in lower case, or its capitals
// would never match.
bool ContainsNoCase(std::string_view text, std::string_view folded) {
    if (folded.size() > text.size()) {
        return false;
    }
    for (size_t at = 0; at + folded.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < folded.size() && AsciiLower(text[at + i]) == folded[i]) {
            ++i;
        }
        if (i == folded.size()) {
            return true;
        }
    }
    return false;
}
} // namespace

bool JobMatchesFilter(std::string_view name, std::string_view submitter, uint16_t state,
                      const JobServerCounts& servers, std::string_view text) {
    if (text.empty()) {
        return true;
    }
    // Folded once here, so the three searches below share it.
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    // The state words are built only when name and submitter both miss. Searching them lets
    // "servers failed" find the active jobs that have failures.
    return ContainsNoCase(name, folded) || ContainsNoCase(submitter, folded) ||
           ContainsNoCase(JobStateWords(state, servers), folded);
}

bool JobMatchesFilter(const JobRecord& job, const JobServerCounts& servers, std::string_view text) {
    return JobMatchesFilter(FieldText(job.name), JobSubmitter(job), job.state, servers, text);
}
