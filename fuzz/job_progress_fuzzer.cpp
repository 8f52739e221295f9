// The input is a job's record, the states of the three servers under it, and what the manager
// answers the job summary tab's GPRG requests with. The job arrives through a real load; the
// tab then asks as the details view does (the estimate's progress only for an active job with
// a working and no failed server, then the statistics' progress) and fills its rows, and the
// advanced tab fills its rows from the record.

#include "details/system_time_format.h"
#include "details/tab_fills.h"
#include "fuzz_input.h"
#include "session_under_test.h"

#include <algorithm>

namespace {

bool Zero(const JobProgress& p) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
    return std::all_of(bytes, bytes + sizeof p, [](uint8_t b) { return b == 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    JobRecord record = in.Value<JobRecord>();
    record.tag = kProtocolVersion;
    record.serverCount = 3;
    ManagerStream stream;
    stream.UpToTheJobs().Int32(1).Raw(record);
    for (uint32_t id = 1; id <= 3; ++id) {
        const int32_t state = kAssignedIdle + in.Byte() % 8;
        stream.Raw(JobServerEntry{id, state, 0, 0});
    }
    stream.Bytes(in.Rest());

    SessionUnderTest s;
    if (!s.Connect(stream.bytes) || s.loaded != 1 || s.model.JobCount() != 1) {
        return 0;
    }
    const JobRecord job = s.model.Job(0).record;
    const std::string name(FieldText(job.name));
    const bool wantEstimate = JobWantsEstimate(job, s.model.GetJobServerSummary(0));
    JobProgress estimate{};
    if (wantEstimate) {
        if (s.session.GetJobProgress(name, estimate) == 0 && !Zero(estimate)) {
            __builtin_trap(); // a failed query hands back zeros
        }
        if (!s.session.SessionExists()) {
            return 0;
        }
    }
    JobProgress progress{};
    if (s.session.GetJobProgress(name, progress) == 0 && !Zero(progress)) {
        __builtin_trap();
    }
    if (!s.session.SessionExists()) {
        return 0;
    }
    JobSummaryRows(job, wantEstimate ? &estimate : nullptr, progress, FormatSystemTime);
    AdvancedRows(job);
    return 0;
}
