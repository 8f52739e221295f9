/*
 * Builds protocol records with plausible values and packs them, raw and with counts in front, into
 * the byte replies a manager would send. MakeFarm builds on MakeServer and MakeJob, and its two
 * output vectors are what ListReply and LjobReply take.
 */
#include "farm_bytes.h"

#include "proto/requests.h"

#include <algorithm>
#include <cstring>
#include <random>

void ScriptHandshake(ScriptPeer& peer, int32_t readOnly) {
    const auto qmgr = BuildQMGR();
    peer.ReplyInt32(1).Expect(Bytes(qmgr.begin(), qmgr.end())).ReplyInt32(readOnly);
}

ServerRecord MakeServer(const std::string& name, uint32_t id) {
    ServerRecord s{};
    s.tag = kProtocolVersion;
    SetFieldText(s.name, name);
    s.id = id;
    return s;
}

JobRecord MakeJob(const std::string& name, int32_t serverCount, int32_t jobId) {
    JobRecord j{};
    j.tag = kProtocolVersion;
    SetFieldText(j.name, name);
    j.state = kJobActive;
    j.firstFrame = 0;
    j.lastFrame = 99;
    j.everyNth = 1;
    j.serverCount = serverCount;
    j.jobId = jobId;
    return j;
}

Bytes ListReply(const std::vector<ServerRecord>& servers) {
    ByteWriter w;
    w.Int32(static_cast<int32_t>(servers.size()));
    for (const auto& s : servers) {
        w.Raw(s);
    }
    return w.Take();
}

// Takes the jobs by value, so setting the counts below leaves the caller's records as they were.
Bytes LjobReply(std::vector<FarmJob> jobs) {
    ByteWriter w;
    w.Int32(static_cast<int32_t>(jobs.size()));
    for (auto& j : jobs) {
        // The count has to match the entries that follow: a job made with a serverCount of 5 but
        // given two entries goes out with 2.
        j.record.serverCount = static_cast<int32_t>(j.entries.size());
        w.Raw(j.record);
        for (const auto& e : j.entries) {
            w.Raw(e);
        }
    }
    return w.Take();
}

void MakeFarm(int servers, int jobs, bool scrambled, std::vector<ServerRecord>& serverOut,
              std::vector<FarmJob>& jobOut) {
    serverOut.clear();
    jobOut.clear();
    for (int s = 0; s < servers; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "render%04d", s);
        serverOut.push_back(MakeServer(name, 0x0A000001u + static_cast<uint32_t>(s)));
    }
    // The fixed seed repeats the same shuffles on each run, and the one generator carries on from
    // job to job.
    std::mt19937 rng(1234);
    for (int j = 0; j < jobs; ++j) {
        FarmJob job{MakeJob("job" + std::to_string(j), servers, j + 1), {}};
        for (const auto& s : serverOut) {
            // Spreads the entries over eight consecutive states. For job 0, the first server's id
            // 0x0A000001 leaves 1 modulo 8, giving kAssignedIdle + 1; for job 1 the same server
            // gets kAssignedIdle + 2.
            job.entries.push_back({s.id, kAssignedIdle + (j + static_cast<int>(s.id)) % 8, 0, 0});
        }
        if (scrambled) {
            std::shuffle(job.entries.begin(), job.entries.end(), rng);
        }
        jobOut.push_back(std::move(job));
    }
}

ServerJobStats MakeStats(uint32_t server, double renderSeconds, int32_t frames) {
    ServerJobStats s{};
    s.serverId = server;
    s.renderSeconds = renderSeconds;
    s.frames = frames;
    return s;
}
