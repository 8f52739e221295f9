#pragma once
// What the queue held before a load, kept small, and what a load changed against it.
//
// A farm of 5,000 jobs by 200 servers is a million entries of 16 bytes in the model; keeping a
// copy of them for the next load's comparison would cost as much again. Kept instead, per job:
// its name, its state and one byte per entry for the entry's state (a state beyond 254 is kept
// whole on the side). The server ids of a job's entries are kept only when they differ from the
// job before it in the same load: after a load every job lists every server in name order, so a
// load of any size usually keeps one list of ids. About one byte per entry in all.
//
// The comparison runs job by job while the load goes on, with each job's entries still in the
// cache. Two jobs listing the same ids in the same order (the usual case) compare their state
// bytes position by position; otherwise their entries pair by id and occurrence, and that
// pairing is worked out once for each pair of id lists, not once per job.

#include "id_index.h"
#include "proto/records.h"
#include "queue_changes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QueueMemory {
  public:
    // Whether there is something a load would be compared with: the last load completed and
    // nothing has forgotten it since.
    bool HasPrevious() const { return hasPrevious_; }
    int JobCount() const { return static_cast<int>(known_.jobs.size()); }
    // Bytes held by what is remembered (and by a load in progress).
    size_t MemoryBytes() const { return known_.Bytes() + loading_.Bytes(); }

    // The queue was cleared, or a load failed: the next load is compared with nothing.
    void Forget();

    // --- a load: BeginLoad, then Note for each job in order, then EndLoad ---
    // Calling it again during a load starts the comparison over; the jobs are noted again.
    void BeginLoad();
    int NotedCount() const { return static_cast<int>(loading_.jobs.size()); }
    void Note(std::string_view name, uint16_t state, std::span<const JobServerEntry> entries);
    // The load is complete: what it changed. What it loaded is remembered from now on.
    QueueChanges EndLoad();

    // --- between loads, the model's changes keep the memory in step with it ---
    void SetJobState(int job, uint16_t state);
    void SetEntryState(int job, int entry, int32_t state);
    void RemoveJob(int job);
    void RemoveAllJobs();
    // A job appended (`job` == JobCount()) or whose entries changed otherwise.
    void Replace(int job, std::string_view name, uint16_t state,
                 std::span<const JobServerEntry> entries);

  private:
    static constexpr uint8_t kWide = 255; // the state is kept whole in `wide`

    struct Job {
        size_t nameAt;
        size_t statesAt;
        uint32_t nameLength;
        uint32_t entryCount;
        uint32_t ids; // index into `idLists`
        uint16_t state;
        bool hasWide;
    };
    struct IdList {
        size_t at;
        size_t count;
    };
    // One queue, compactly.
    struct Snapshot {
        std::string names;
        std::vector<Job> jobs;
        std::vector<uint8_t> states;
        std::vector<std::pair<size_t, int32_t>> wide; // (position in states, state), by position
        std::vector<uint32_t> ids;
        std::vector<IdList> idLists;

        std::string_view Name(const Job& job) const {
            return std::string_view(names).substr(job.nameAt, job.nameLength);
        }
        std::span<const uint32_t> Ids(uint32_t list) const {
            return {ids.data() + idLists[list].at, idLists[list].count};
        }
        int32_t State(size_t position) const;
        void SetState(size_t position, int32_t state, Job& job);
        Job Make(std::string_view name, uint16_t state, std::span<const JobServerEntry> entries);
        // Gives back the room that growing left over, once it is more than a quarter.
        void Trim();
        size_t Bytes() const;
    };

    // How the entries of a job listing `newer` pair with those of a job listing `older`.
    struct Pairing {
        uint32_t older = UINT32_MAX;
        uint32_t newer = UINT32_MAX;
        bool same = false;        // the same ids in the same order: position pairs with position
        std::vector<int> olderOf; // per newer position, its older position or -1
        std::vector<int> gone;    // older positions nothing pairs with, ascending
    };
    const Pairing& PairingOf(uint32_t older, uint32_t newer);
    // The earlier job of that name that the next one of that name pairs with, or -1.
    int TakePartner(std::string_view name);
    void Compare(int previous, int job);

    bool hasPrevious_ = false;
    bool comparing_ = false; // the load in progress is compared with `known_`
    Snapshot known_;
    Snapshot loading_;
    QueueChanges changes_;

    // pairing jobs by name: the first job of each name, the next of the same name after each
    // job, and for each first job the next one not yet paired
    NameIndex byName_;
    std::vector<int> sameNameNext_;
    std::vector<int> nextUnpaired_;
    std::vector<uint8_t> paired_;
    Pairing pairing_;
    std::vector<std::pair<uint32_t, int>> scratchOlder_;
    std::vector<std::pair<uint32_t, int>> scratchNewer_;
};
