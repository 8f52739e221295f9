#pragma once
// Records and whole LIST/LJOB replies for protocol tests and benchmarks.

#include "proto/query_records.h"
#include "proto/records.h"
#include "script_peer.h"

#include <string>
#include <vector>

// The manager's side of a successful handshake: greeting, QMGR, the read-only answer.
void ScriptHandshake(ScriptPeer& peer, int32_t readOnly = 0);

ServerRecord MakeServer(const std::string& name, uint32_t id);
// One server's statistics within a job (GSTA).
ServerJobStats MakeStats(uint32_t server, double renderSeconds, int32_t frames);
JobRecord MakeJob(const std::string& name, int32_t serverCount, int32_t jobId = 0);

struct FarmJob {
    JobRecord record;
    std::vector<JobServerEntry> entries;
};

// int32 count, then the records.
Bytes ListReply(const std::vector<ServerRecord>& servers);
// int32 count, then each job's record followed by its entries (the record's count is set to
// the number of entries given).
Bytes LjobReply(std::vector<FarmJob> jobs);

// A farm of `servers` servers named "render%04d" and `jobs` jobs each listing every server;
// scrambled = the entries of each job come in a shuffled order, else in name order.
void MakeFarm(int servers, int jobs, bool scrambled, std::vector<ServerRecord>& serverOut,
              std::vector<FarmJob>& jobOut);
