#pragma once
// A job at a glance, in words: what the jobs table, the tree's tool tips and the command line
// say of a job. Plain functions of the model and a progress record.

#include "net/job_progress_cache.h"
#include "net/queue_model.h"
#include "proto/query_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The job's servers by what they do: states 10 and 11 work, 12 and 17 failed; a server
// excluded from the job (16) is not one of its servers. Entries whose server the table does not
// know are passed over, as the job's icon passes them over.
struct JobServerCounts {
    int working = 0;
    int failed = 0;
    int total = 0;
    bool operator==(const JobServerCounts&) const = default;
};
JobServerCounts CountJobServers(const QueueModel& model, int job);
// CountJobServers of every job, by index, in one pass that looks the server ids up in a set
// made once: what a view that shows every job counts after a load of a million entries.
std::vector<JobServerCounts> CountAllJobServers(const QueueModel& model);

// "Active", "Inactive", "Complete" (or "Unknown State"); an active job with a failed server
// "Active - 2 of 8 servers failed", one with none working "Active - no server working".
std::string JobStateWords(uint16_t jobState, const JobServerCounts& servers);
// "5 working, 2 failed, 8 in all"
std::string JobServersText(const JobServerCounts& servers);

// Frames the job asks for: (last - first + 1) / step, the step below 1 counting as 1.
int64_t FramesWanted(const JobRecord& job);
// Whole percent of the wanted frames processed, held to 0..100; 0 when the job wants none.
int ProgressPercent(const JobRecord& job, int32_t framesProcessed);
// "10/33"
std::string FramesText(const JobRecord& job, int32_t framesProcessed);

// The summary tab's "Estimated time to completion": from the progress asked for the estimate
// (none when the job does not want one), the time left at the pace so far, or "N/A".
std::string EstimatedTimeText(const JobRecord& job, const JobProgress* estimate);
// The same time left in milliseconds, none where the text says "N/A": what a view sorts by.
std::optional<uint64_t> EstimatedTimeLeft(const JobRecord& job, const JobProgress* estimate);

// The job in which the server `serverId` is at work (assigned and active), other than `job`:
// the job a server "Assigned but active with another job" is busy with. -1 when the model
// knows none.
int JobActiveWithServer(const QueueModel& model, int job, uint32_t serverId);

class FailureReasons;

// A job item's tool tip: its state in words, and its progress when an answer is known
// ("Active - 2 of 8 servers failed, 30% (10/33)").
std::string JobTipText(const QueueModel& model, int job, const JobProgressCache* progress);
// A server item's (entry `entry` of `job`) tool tip and its status text: the job's state when
// the job is not active; a failed server with the last error its job's log holds; a server at
// work on another job with that job's name; else the assignment state's own words.
std::string ServerTipText(const QueueModel& model, int job, int entry,
                          const FailureReasons* reasons);

// Whether a job shows under the operator's filter: its name, its submitter or its state words
// (JobStateWords) contain the text, letters A to Z compared without case, other bytes as they
// are. An empty text keeps every job.
bool JobMatchesFilter(std::string_view name, std::string_view submitter, uint16_t state,
                      const JobServerCounts& servers, std::string_view text);
bool JobMatchesFilter(const JobRecord& job, const JobServerCounts& servers, std::string_view text);
