// ManagerSession::LoadQueue: LIST for the servers, then LJOB for the jobs with their server
// entries. All or nothing: any failure leaves the model empty. The model tells its listeners
// what a complete load changed.

#include "manager_session.h"
#include "platform/zedoz/zedoz.h"
#include "proto/requests.h"

#include <algorithm>
#include <vector>

namespace {
// Counts beyond these cannot come from a real farm; they are taken as a broken or hostile
// peer. Nothing is ever allocated from a count: tables grow as records actually arrive.
constexpr int32_t kMaxServers = 1'000'000;
constexpr int32_t kMaxJobs = 1'000'000;
constexpr int32_t kMaxEntriesPerJob = 1'000'000;
constexpr int32_t kEntrySlice = 256;
// A job's entries read at once where they arrived: as many as the transport's buffer holds.
constexpr int32_t kInPlaceEntries =
    static_cast<int32_t>(TCPcomm::kReceiveBuffer / sizeof(JobServerEntry));
constexpr int32_t kReservedJobs = 16'384;

const char* const kLoadingManager = "Loading Manager:";
const char* const kLoadingJobs = "Loading Jobs:";
const char* const kReady = "Ready";
} // namespace

int ManagerSession::LoadQueue(LoadProgress& progress) {
    // Empties the model as ClearQueue would, keeping what this load is compared with.
    model_.BeginLoad();
    progress.Start(kLoadingManager);

    auto finish = [&](bool ok) {
        progress.Done(kReady);
        // on failure the model is emptied, and the next load is compared with nothing
        model_.EndLoad(ok);
        return ok ? 1 : 0;
    };

    const auto list = BuildLIST();
    int32_t count = 0;
    if (!Send(list.data(), static_cast<int>(list.size()), kExchangeTimeout) ||
        !ReceiveCount(count, kMaxServers, "number of servers")) {
        return finish(false);
    }
    if (count != 0) {
        progress.SetRange(static_cast<uint16_t>(count + 1));
        for (int32_t i = 1; i <= count; ++i) {
            progress.SetPosition(i);
            ServerRecord server;
            if (!Receive(&server, sizeof server, kRecordTimeout)) {
                return finish(false);
            }
            if (server.tag == kProtocolVersion) {
                model_.AppendServer(server);
            }
        }
        progress.SetPosition(count + 1);
    }

    // The request goes first: the status text is repainted while the manager gathers the
    // jobs, and it reads "Loading Jobs:" before any of them arrives all the same.
    const auto ljob = BuildLJOB();
    const bool sent = Send(ljob.data(), static_cast<int>(ljob.size()), kExchangeTimeout);
    progress.SetText(kLoadingJobs);
    if (!sent || !ReceiveCount(count, kMaxJobs, "number of jobs")) {
        return finish(false);
    }
    if (count == 0) {
        return finish(true);
    }
    // Room for the jobs announced, up to a bound: a count alone must not claim much memory,
    // but growing a table of 1.5 KB records step by step copies each of them again and again.
    model_.ReserveJobs(static_cast<size_t>(std::min(count, kReservedJobs)));

    progress.SetRange(static_cast<uint16_t>(count + 1));
    // Records are read where they arrived in the transport's buffer, up to kInPlaceEntries of a
    // job's entries at once: copying twenty megabytes out of it first costs what reading them
    // does. A job with more takes them in slices into `received`.
    static_assert(alignof(JobRecord) <= TCPcomm::kInPlaceAlignment &&
                  alignof(JobServerEntry) <= TCPcomm::kInPlaceAlignment);
    std::vector<JobServerEntry> received;
    for (int32_t j = 1; j <= count; ++j) {
        progress.SetPosition(j);
        const void* at = nullptr;
        if (!ReceiveInPlace(sizeof(JobRecord), kRecordTimeout, at)) {
            return finish(false);
        }
        const auto* record = static_cast<const JobRecord*>(at);
        if (record->tag != kProtocolVersion) {
            continue; // dropped, and the entries it announces are not read
        }
        const int32_t entries = record->serverCount;
        if (entries < 0 || entries > kMaxEntriesPerJob) {
            ProtocolError("The manager sent an impossible number of servers for a job (" +
                          std::to_string(entries) + "); the connection was closed.");
            return finish(false);
        }
        const int job = model_.AppendJob(*record); // copied before the next receive
        if (entries <= kInPlaceEntries) {
            if (!ReceiveInPlace(static_cast<size_t>(entries) * sizeof(JobServerEntry),
                                kRecordTimeout, at)) {
                return finish(false);
            }
            model_.AddLoadedEntries(job, std::span(static_cast<const JobServerEntry*>(at),
                                                   static_cast<size_t>(entries)));
            continue;
        }
        // The entries come in slices, each with the record time-out: a million 16-byte
        // receives would cost more than the bytes, and memory follows what arrives. The buffer
        // only grows, and is written by the receive alone: no zeroing of what comes anyway.
        for (int32_t e = 0; e < entries;) {
            const int32_t n = std::min(kEntrySlice, entries - e);
            if (received.size() < static_cast<size_t>(e + n)) {
                received.resize(static_cast<size_t>(e + n));
            }
            if (!Receive(received.data() + e, n * static_cast<int>(sizeof(JobServerEntry)),
                         kRecordTimeout)) {
                return finish(false);
            }
            e += n;
        }
        model_.AddLoadedEntries(job, std::span(received).first(static_cast<size_t>(entries)));
    }
    progress.SetPosition(count + 1);
    return finish(true);
}
