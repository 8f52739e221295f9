#pragma once
// What the queue held before a load, kept small, and what a load changed against it.
//
// A farm of 5,000 jobs by 200 servers is a million entries of 8 bytes in the model; keeping a
// copy of them for the next load's comparison would cost as much again. Kept instead, per job:
// its name, its state and one byte per entry for the entry's state (a state beyond 255 is kept
// whole on the side). The server ids are kept once per load, in the order a load gives every
// job's entries (the servers in name order); a job is kept as that order plus the entries it
// does not account for (an id the server table lacks, say), or, when it differs more, as its
// own list of ids, shared with the job before it when the two are equal. About one byte per
// entry in all.
//
// The comparison runs job by job while the load goes on, with each job's entries still in the
// cache. While every job lines up with the one at its place before (the same name, the same
// servers in the same order: a refresh, usually), its state bytes are compared and then written
// over the old ones, so a load needs no second copy; from the first job that does not, the load
// is kept anew. There, two jobs in the same server order compare their state bytes run by run;
// when the farm's servers changed, the two orders are paired once for the whole load; other
// entries pair by id and occurrence, the first of an id with the first.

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

    // --- a load: BeginLoad, SetEntryOrder, then Note for each job in order, then EndLoad ---
    // Calling it again during a load starts the comparison over; the jobs are noted again.
    void BeginLoad();
    // The server ids in the order of the entries of a job that lists each server once, known
    // once the load's servers are: what most jobs are kept as. Repeated ids are passed over.
    void SetEntryOrder(std::span<const uint32_t> ids);
    // Room for about that many jobs (a bounded hint: a count from the peer), so that the first
    // load's tables do not grow by copying what they hold.
    void ExpectJobs(size_t jobs);
    int NotedCount() const { return noted_; }
    void Note(std::string_view name, uint16_t state, std::span<const JobServer> entries);
    // The load is complete: what it changed. What it loaded is remembered from now on.
    QueueChanges EndLoad();

    // --- between loads, the model's changes keep the memory in step with it ---
    void SetJobState(int job, uint16_t state);
    void SetEntryState(int job, int entry, int32_t state);
    void RemoveJob(int job);
    void RemoveAllJobs();
    // A job appended (`job` == JobCount()) or whose entries changed otherwise.
    void Replace(int job, std::string_view name, uint16_t state,
                 std::span<const JobServer> entries);

  private:
    // The byte of a state beyond 255, which is kept whole in `wide`; also the byte of 255.
    static constexpr uint8_t kWide = 255;
    static constexpr uint32_t kOnOrder = UINT32_MAX; // a job kept on the entry order

    // An entry the entry order does not account for; it stands before order entry `gap`.
    struct Extra {
        uint32_t gap;
        uint32_t id;
    };
    struct Job {
        size_t nameAt;
        size_t statesAt;
        size_t extrasAt;
        uint32_t nameLength;
        uint32_t entryCount;
        uint32_t extraCount;
        uint32_t ids; // kOnOrder, or its own list: an index into `idLists`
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
        std::vector<uint32_t> order;                  // the entry order, each id once
        std::vector<Extra> extras;
        std::vector<uint32_t> ids;
        std::vector<IdList> idLists;

        std::string_view Name(const Job& job) const {
            return std::string_view(names).substr(job.nameAt, job.nameLength);
        }
        const Extra* Extras(const Job& job) const { return extras.data() + job.extrasAt; }
        // One byte per state into `out`, the bytes of position `at` on; a state beyond 255 is
        // written kWide and kept whole. Returns whether the ids are those of `order`.
        bool Encode(std::span<const JobServer> entries, uint8_t* out, size_t at, bool& anyWide);
        // The job's ids in entry order.
        void Ids(const Job& job, std::vector<uint32_t>& out) const;
        int32_t State(size_t position) const;
        void SetState(size_t position, int32_t state, Job& job);
        Job Make(std::string_view name, uint16_t state, std::span<const JobServer> entries);
        // Gives back the room that growing left over, once it is more than a quarter.
        void Trim();
        // Empty, keeping the room.
        void Clear();
        size_t Bytes() const;
        // `f` on each of the buffers of `snapshot`, a Snapshot or a const one.
        template <typename Self, typename F>
        static void EachBuffer(Self& snapshot, F&& f) {
            f(snapshot.names);
            f(snapshot.jobs);
            f(snapshot.states);
            f(snapshot.wide);
            f(snapshot.order);
            f(snapshot.extras);
            f(snapshot.ids);
            f(snapshot.idLists);
        }
    };

    // How the entries of one id list pair with those of another: per newer position its older
    // position or -1, and the older positions nothing pairs with, ascending.
    struct Pairing {
        bool same = false; // the same ids in the same order
        std::vector<int> olderOf;
        std::vector<int> gone;
    };
    static void Pair(std::span<const uint32_t> older, std::span<const uint32_t> newer, Pairing& out,
                     std::vector<std::pair<uint32_t, int>>& scratchOlder,
                     std::vector<std::pair<uint32_t, int>>& scratchNewer);
    // The earlier job of that name that the next one of that name pairs with, or -1; `job` is
    // where the new one stands.
    int TakePartner(std::string_view name, int job);
    void Compare(int previous, int job);
    // Both jobs kept on their load's entry order, with extras the orders do not hold.
    bool OnOrders(const Job& before, const Job& after);
    void CompareOnOrders(const Job& before, const Job& after, int job);
    void CompareIds(const Job& before, const Job& after, int job);
    // Reports the entry at `position` of the new job against `from` of its partner (-1: none).
    void Report(const Job& before, const Job& after, int job, size_t position, uint32_t id,
                int from);
    // Positions [from, from + count) of both jobs, in the same order.
    void CompareRun(const Job& before, const Job& after, int job, size_t olderFrom,
                    size_t newerFrom, size_t count, const uint32_t* ids);
    void EnsureOrderPairing();

    // Grows the state bytes for `more` of the job being noted: to what the jobs expected need
    // at the average so far, not by doubling.
    void MakeRoom(size_t more);
    // The job at `job` compared and written over its place in known_, when it lines up with it.
    bool NoteInPlace(int job, std::string_view name, uint16_t state,
                     std::span<const JobServer> entries);
    // From the first job that does not line up: the jobs noted so far are kept anew.
    void StopSharing();
    // Puts back what the jobs noted in place wrote over, from the changes they reported.
    void UndoInPlace();

    bool hasPrevious_ = false;
    size_t expectedJobs_ = 0;
    int noted_ = 0;
    // The load is written into known_ itself: every job so far lined up with its place.
    bool sharing_ = false;
    int writtenInPlace_ = 0;   // once it no longer is: the jobs that were
    bool ordersEqual_ = false; // the load's entry order is known_'s
    bool comparing_ = false;   // the load in progress is compared with `known_`
    Snapshot known_;
    Snapshot loading_;
    QueueChanges changes_;

    // Pairing jobs by name. inPlace_: every job so far paired with the one at its own place.
    // Once one did not: the first job of each name, the next of the same name after each job,
    // and for each first job the next one not yet paired.
    void BuildNameIndex();
    bool inPlace_ = true;
    NameIndex byName_;
    std::vector<int> sameNameNext_;
    std::vector<int> nextUnpaired_;
    std::vector<uint8_t> paired_;

    // the two loads' entry orders paired, once per load
    bool orderPaired_ = false;
    Pairing orderPairing_;
    IdIndex knownOrder_;   // id to its place in known_.order
    IdIndex loadingOrder_; // and in loading_.order

    // scratch, kept between jobs
    Pairing pairing_;
    std::vector<uint32_t> olderIds_;
    std::vector<uint32_t> newerIds_;
    std::vector<int> extraPartner_;
    std::vector<uint8_t> extraPaired_;
    std::vector<std::pair<size_t, uint32_t>> gone_;
    std::vector<std::pair<uint32_t, int>> scratchOlder_;
    std::vector<std::pair<uint32_t, int>> scratchNewer_;
};
