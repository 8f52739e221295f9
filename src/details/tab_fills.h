#pragma once
// What each details tab shows, computed from records: rows in, rows out. The view adds the
// rows to its list; it makes the queries these functions are given the answers of.

#include "net/queue_model.h"
#include "proto/query_records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DetailRow {
    bool heading = false;
    std::string label; // without the list's indent
    std::string value;
    bool operator==(const DetailRow&) const = default;
};
using DetailRows = std::vector<DetailRow>;

// The user's long date and time of a calendar time; the view supplies the locale's.
using TimeText = std::function<std::string(const SYSTEMTIME&)>;

// Milliseconds from the job's start to its finish, or else to the progress time; none when
// the job has not started or neither end is known.
std::optional<int64_t> JobElapsed(const JobRecord& job, const JobProgress& progress);

// An estimate is worth a query only for an active job with a working and no failed server.
bool JobWantsEstimate(const JobRecord& job, const JobServerSummary& servers);

// "Job Summary": `estimate` is the progress asked for the estimate (null when none was asked),
// `progress` the one asked for the statistics.
DetailRows JobSummaryRows(const JobRecord& job, const JobProgress* estimate,
                          const JobProgress& progress, const TimeText& timeText);
DetailRows AdvancedRows(const JobRecord& job);

// "Server status": "Inactive" unless the job is active; then `activeText` when given (the words
// with a failed server's last error, or the other job's name), else the state's own words.
DetailRows ServerStatusRows(uint16_t jobState, int32_t assignmentState,
                            std::string_view activeText = {});
std::string ProcessorText(uint16_t architecture, uint16_t level);
// The system-information block: a server's ("TEMP directory" N/A) or, with the manager's
// version, the manager's.
DetailRows SystemRows(const SystemBlock& system, std::optional<int32_t> managerVersion);

DetailRows ManagerStatusRows(const ManagerInfo& info, const TimeText& timeText);
DetailRows ManagerConfigurationRows(const ManagerInfo& info);

DetailRows ServerStatisticsRows(const std::vector<ServerJobStats>& stats, const QueueModel& model);
