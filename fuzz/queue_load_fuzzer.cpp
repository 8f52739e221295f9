// The input is everything a manager sends on a connection up to a loaded queue: the greeting,
// the read-only answer, the LIST reply and the LJOB reply. It goes through the Connect command
// and LoadQueue over a real socket; then the model is compared with a load done by the
// literal rules (records in arrival order, those without the version tag dropped, each entry
// inserted before the first known server of a greater name, then an "Excluded from Job" entry
// for every server the job does not list), and the job tabs are filled from every job.

#include "details/system_time_format.h"
#include "details/tab_fills.h"
#include "fuzz_input.h"
#include "session_under_test.h"

#include <cstring>
#include <optional>

namespace {

struct ReferenceJob {
    JobRecord record;
    std::vector<JobServerEntry> entries;
};
struct ReferenceQueue {
    std::vector<ServerRecord> servers;
    std::vector<ReferenceJob> jobs;
};

int FirstServerWithId(const std::vector<ServerRecord>& servers, uint32_t id) {
    for (size_t i = 0; i < servers.size(); ++i) {
        if (servers[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void InsertByName(const std::vector<ServerRecord>& servers, std::vector<JobServerEntry>& entries,
                  const JobServerEntry& entry) {
    const int added = FirstServerWithId(servers, entry.serverId);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int existing = FirstServerWithId(servers, entries[i].serverId);
        if (added >= 0 && existing >= 0 &&
            CompareServerNames(FieldText(servers[static_cast<size_t>(existing)].name),
                               FieldText(servers[static_cast<size_t>(added)].name)) > 0) {
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), entry);
            return;
        }
    }
    entries.push_back(entry);
}

// The queue the stream describes, or none when the load must fail (or never runs).
std::optional<ReferenceQueue> ReferenceLoad(FuzzInput in) {
    if (in.Left() < 8 || in.Value<int32_t>() == 0) {
        return std::nullopt; // no greeting, refused, or no read-only answer
    }
    in.Take(4);
    auto count = [&](int32_t& n) { return in.Left() >= 4 && (n = in.Value<int32_t>()) >= 0; };
    ReferenceQueue q;
    int32_t n = 0;
    if (!count(n)) {
        return std::nullopt;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (in.Left() < sizeof(ServerRecord)) {
            return std::nullopt;
        }
        const auto server = in.Value<ServerRecord>();
        if (server.tag == kProtocolVersion) {
            q.servers.push_back(server);
        }
    }
    if (!count(n)) {
        return std::nullopt;
    }
    for (int32_t j = 0; j < n; ++j) {
        if (in.Left() < sizeof(JobRecord)) {
            return std::nullopt;
        }
        ReferenceJob job{in.Value<JobRecord>(), {}};
        if (job.record.tag != kProtocolVersion) {
            continue;
        }
        if (job.record.serverCount < 0) {
            return std::nullopt;
        }
        for (int32_t e = 0; e < job.record.serverCount; ++e) {
            if (in.Left() < sizeof(JobServerEntry)) {
                return std::nullopt;
            }
            InsertByName(q.servers, job.entries, in.Value<JobServerEntry>());
        }
        for (const ServerRecord& server : q.servers) {
            bool listed = false;
            for (const JobServerEntry& e : job.entries) {
                listed = listed || e.serverId == server.id;
            }
            if (!listed) {
                InsertByName(q.servers, job.entries, JobServerEntry{server.id, 16, 0, 0});
            }
        }
        q.jobs.push_back(std::move(job));
    }
    return q;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void CheckAgainstReference(const SessionUnderTest& s, const std::optional<ReferenceQueue>& want) {
    const QueueModel& m = s.model;
    if (!want) {
        if (s.loaded == 1 || m.ServerCount() != 0 || m.JobCount() != 0) {
            __builtin_trap(); // a failed load leaves the model empty
        }
        return;
    }
    if (s.loaded != 1 || m.Servers().size() != want->servers.size() ||
        m.Jobs().size() != want->jobs.size()) {
        __builtin_trap();
    }
    for (size_t i = 0; i < want->servers.size(); ++i) {
        if (!SameBytes(m.Servers()[i], want->servers[i])) {
            __builtin_trap();
        }
    }
    for (size_t j = 0; j < want->jobs.size(); ++j) {
        const JobEntry& got = m.Jobs()[j];
        const ReferenceJob& job = want->jobs[j];
        if (!SameBytes(got.record, job.record) || got.entries.size() != job.entries.size()) {
            __builtin_trap();
        }
        for (size_t e = 0; e < job.entries.size(); ++e) {
            if (!(got.entries[e] == KeptEntry(job.entries[e]))) {
                __builtin_trap(); // entries out of the order the rules give
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionUnderTest s;
    s.Connect({data, size});
    CheckAgainstReference(s, ReferenceLoad(FuzzInput(data, size)));

    const QueueModel& m = s.model;
    for (int j = 0; j < m.JobCount(); ++j) {
        const JobRecord& record = m.Job(j).record;
        const int first = m.FindJobByName(FieldText(record.name));
        if (first < 0 || first > j) {
            __builtin_trap();
        }
        m.GetJobServerSummary(j);
        JobSummaryRows(record, nullptr, JobProgress{}, FormatSystemTime);
        AdvancedRows(record);
    }
    for (const ServerRecord& server : m.Servers()) {
        const int found = m.FindServerByName(FieldText(server.name));
        if (found < 0 || m.FindServerById(server.id) < 0) {
            __builtin_trap();
        }
    }
    return 0;
}
