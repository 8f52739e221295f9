#pragma once
// The client's copy of the render queue: servers and jobs in the order the manager sent them,
// and under each job one entry per server.
//
// Look-ups keep the meaning of a linear scan that returns the first matching index (or -1),
// but are backed by indexes so that loading a big farm is not quadratic. Every change goes
// through this class, which is what keeps the indexes right; indices handed out are valid
// until the next change of the table they index.
//
// The model tells its listeners (QueueListener) each change after it is made: a load began, a
// load completed with what it changed against the queue before it, a job's or an entry's state
// set, a job or all jobs removed, the queue cleared. What a load is compared with is kept in a
// QueueMemory, in step with every change made between loads.

#include "id_index.h"
#include "proto/records.h"
#include "queue_listener_list.h"
#include "queue_memory.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The tree items of a job's entries, without a handle per entry: the tree gives the items of a
// job's servers handles in a row, so an entry's handle is the first one plus the number of
// entries before it that have an item. Kept as that first handle and the entries that have no
// item (a server the table does not know), or, should the handles ever not be in a row, one
// handle per entry.
class EntryItems {
  public:
    // The handle of entry `e`, 0 for none.
    TreeItemHandle Of(size_t e) const {
        if (each_) {
            return list_[e];
        }
        if (first_ == 0) {
            return 0;
        }
        if (list_.empty()) {
            return first_ + static_cast<TreeItemHandle>(e);
        }
        return OfAmongItemless(e);
    }
    // No entry has an item.
    bool None() const { return first_ == 0 && !each_; }
    // `count` entries whose handles run from `first` on (0: no item at all).
    static EntryItems Row(TreeItemHandle first, size_t count) {
        EntryItems items;
        items.first_ = count == 0 ? 0 : first;
        return items;
    }
    // The first of `count` entries whose handle is `handle`, or -1.
    int Find(TreeItemHandle handle, size_t count) const;
    // An entry with no item was put in at `e`, before the one that was there.
    void Inserted(size_t e);

  private:
    friend class EntryItemsBuilder;
    TreeItemHandle OfAmongItemless(size_t e) const;

    TreeItemHandle first_ = 0; // 0: no entry has an item (unless each_)
    bool each_ = false;
    // the entries without an item, ascending; or with each_, every entry's handle
    std::vector<int32_t> list_;
};

// Takes the entries' handles one after the other, from the first entry on.
class EntryItemsBuilder {
  public:
    void Add(TreeItemHandle handle) {
        if (!out_.each_ && rows_ > 0 &&
            handle == out_.first_ + static_cast<TreeItemHandle>(rows_)) {
            ++rows_;
            ++count_;
            return;
        }
        AddOther(handle);
    }
    // `count` entries whose handles run from `first` on.
    void AddRow(TreeItemHandle first, size_t count) {
        if (count > 0) {
            out_.first_ = first;
            rows_ = count;
            count_ = count;
        }
    }
    EntryItems Finish();

  private:
    void AddOther(TreeItemHandle handle);
    EntryItems out_;
    size_t rows_ = 0;  // entries with an item so far
    size_t count_ = 0; // entries taken
};

struct JobEntry {
    JobEntry() = default;
    // The record copied in once, not zeroed first: a big farm appends thousands of them.
    explicit JobEntry(const JobRecord& job) : record(job) {}

    JobRecord record{};
    std::string logPath; // the local log cache file, empty until the log is fetched
    std::vector<JobServer> entries;
    TreeItemHandle treeItem = 0;
    EntryItems entryItems; // the tree items of the entries

    // The handle of the tree item of entry `e`; 0 for none.
    TreeItemHandle EntryItem(size_t e) const { return entryItems.Of(e); }
    // The first entry whose tree item has that handle, or -1.
    int EntryOfItem(TreeItemHandle handle) const { return entryItems.Find(handle, entries.size()); }
};

struct JobServerSummary {
    bool failed = false;
    bool working = false;
};

// Server names compare byte by byte after folding A-Z to a-z; every other byte compares by
// its value. <0, 0, >0 like strcmp.
int CompareServerNames(std::string_view a, std::string_view b);
std::string FoldServerName(std::string_view name);

class QueueModel {
  public:
    QueueModel();

    const std::vector<ServerRecord>& Servers() const { return servers_; }
    const std::vector<JobEntry>& Jobs() const { return jobs_; }
    const JobEntry& Job(int index) const { return jobs_[static_cast<size_t>(index)]; }
    int ServerCount() const { return static_cast<int>(servers_.size()); }
    int JobCount() const { return static_cast<int>(jobs_.size()); }

    // The job ids in the order the operator arranged them; ClearQueue leaves it alone.
    std::vector<int32_t>& JobOrder() { return jobOrder_; }
    const std::vector<int32_t>& JobOrder() const { return jobOrder_; }

    // --- look-ups: first matching index, or -1 ---
    int FindJobByName(std::string_view name) const;
    int FindJobByTreeItem(TreeItemHandle handle) const;
    int FindServerByName(std::string_view name) const;
    int FindServerById(uint32_t id) const;
    int FindJobServerEntry(int job, uint32_t serverId) const;
    int FindJobServerEntryByName(int job, std::string_view serverName) const;

    JobServerSummary GetJobServerSummary(int job) const;

    // --- listeners: told in the order added; see QueueListenerList ---
    void AddListener(QueueListener& listener) { listeners_.Add(listener); }
    void RemoveListener(QueueListener& listener) { listeners_.Remove(listener); }

    // --- a load ---
    // Empties the tables as ClearQueue does but keeps what the load is compared with, and tells
    // QueueLoadStarted. Jobs appended from here on are the load's, in order; a job counts as
    // loaded once the next one is appended (or the load ends), and is compared with the queue
    // before the load then, while its entries are still in the cache.
    void BeginLoad();
    // complete: tells QueueLoaded with what the load changed, and remembers it for the next.
    // Otherwise the load failed: ClearQueue, unless a ClearQueue during the load did it already.
    void EndLoad(bool complete);
    bool Loading() const { return loading_; }
    // What the next load is compared with (for tests and benchmarks).
    const QueueMemory& Memory() const { return memory_; }

    // --- changes ---
    void AppendServer(const ServerRecord& server);
    int AppendJob(const JobRecord& record); // index of the new job, with no entries
    void ReserveJobs(size_t count);
    // Inserts before the first entry whose server (known to the server table) has a name
    // greater than the new entry's server; appends when there is none or when the new
    // entry's server is not in the table.
    void InsertJobServerEntry(int job, const JobServerEntry& entry);
    // What the load does for a freshly appended job: InsertJobServerEntry for each received
    // entry in arrival order, then an "Excluded from Job" entry for every server of the table
    // the job does not list yet. Same result, in linear time, whatever ids the job lists.
    void AddLoadedEntries(int job, std::span<const JobServerEntry> received);

    void SetJobState(int job, uint16_t state);
    void SetJobLogPath(int job, std::string path);
    void SetJobTreeItem(int job, TreeItemHandle handle);
    void SetEntryState(int job, int entry, int32_t state);
    // Gives the entries of job `job` the handles that run from `first` on, one each in order:
    // what VisitEntryTreeItems leaves when every entry takes the handle after its predecessor's.
    void SetEntryTreeItemsInRow(int job, TreeItemHandle first) {
        if (ValidJob(job)) {
            JobEntry& j = jobs_[static_cast<size_t>(job)];
            j.entryItems = EntryItems::Row(first, j.entries.size());
        }
    }
    // The tree's pass over a job's entries as it builds their rows: visit(entry index, entry,
    // its handle) may set the handle, which is not looked at by any index. Inline, as the tree
    // sets a handle for every server row it builds, a million on a big farm.
    template <typename Visit>
    void VisitEntryTreeItems(int job, Visit&& visit) {
        if (!ValidJob(job)) {
            return;
        }
        JobEntry& j = jobs_[static_cast<size_t>(job)];
        if (j.entryItems.None()) {
            VisitEntries(j, visit, [](size_t) { return TreeItemHandle{0}; });
        } else {
            const EntryItems before = j.entryItems;
            VisitEntries(j, visit, [&before](size_t e) { return before.Of(e); });
        }
    }

    // Each tells its listeners once done: QueueCleared, JobRemoved, AllJobsRemoved. ClearQueue
    // also forgets what the next load would be compared with, and ends a load in progress.
    void ClearQueue();
    void RemoveJob(int index);
    void RemoveAllJobs();

  private:
    // VisitEntryTreeItems with each entry's handle before the pass from `handleOf(e)`. Nearly
    // always the pass gives every entry the handle after its predecessor's: that is followed in
    // locals, and the entries' handles kept otherwise only from the first entry that differs.
    template <typename Visit, typename HandleOf>
    static void VisitEntries(JobEntry& j, Visit& visit, const HandleOf& handleOf) {
        const std::vector<JobServer>& entries = j.entries;
        const size_t n = entries.size();
        TreeItemHandle first = 0;
        for (size_t e = 0; e < n; ++e) {
            TreeItemHandle handle = handleOf(e);
            visit(e, entries[e], handle);
            if (e == 0) {
                first = handle;
            }
            if (handle == 0 || handle != first + static_cast<TreeItemHandle>(e)) {
                EntryItemsBuilder items;
                items.AddRow(first, e);
                items.Add(handle);
                for (++e; e < n; ++e) {
                    TreeItemHandle next = handleOf(e);
                    visit(e, entries[e], next);
                    items.Add(next);
                }
                j.entryItems = items.Finish();
                return;
            }
        }
        j.entryItems = EntryItems::Row(first, n);
    }

    // A change to job `job`'s state or entries: keeps the memory in step between loads; during
    // a load, a job already compared is compared again when the load ends.
    void Touched(int job);
    // The memory holds each job as the model does: the changes between loads reach both.
    bool InStep() const {
        return !loading_ && memory_.HasPrevious() && memory_.JobCount() == JobCount();
    }
    void RestartComparison();
    // The server ids in the order a job's entries take them when it lists each server once:
    // by rank, and by table position among servers of equal name; each id once.
    std::span<const uint32_t> EntryOrder();
    void NoteLoadedJobs(int count);
    void RememberJob(int job);
    void ClearTables();
    void InsertEntry(int job, const JobServer& entry);
    void PlaceLoadedEntries(int job, std::span<const JobServerEntry> received);

    struct EntryIndex {
        bool dirty = true;
        std::vector<std::pair<uint32_t, int>> byId; // sorted by id, then by entry index
    };

    bool ValidJob(int job) const { return job >= 0 && job < JobCount(); }
    void RebuildJobIndexes() const;
    std::string_view JobName(int job) const;
    void InvalidateEntries(int job);
    void AppendMissingExcluded(int job);
    // Position of each server's folded name in sorted order (equal names share a rank), so
    // the ordering rule compares integers instead of strings.
    void EnsureRanks() const;
    int RankOfServerId(uint32_t id) const; // -1 for a server the table does not know

    std::vector<ServerRecord> servers_;
    std::vector<std::string> serverFolded_; // parallel to servers_
    IdIndex serverById_;
    std::unordered_map<std::string, int> serverByFolded_;
    mutable std::vector<int> serverRank_;  // parallel to servers_
    mutable std::vector<int> serverFirst_; // FindServerById of each server's own id
    // Server id of each rank, kept only while no two servers share an id or a folded name
    mutable std::vector<uint32_t> serverIdByRank_;
    mutable std::vector<int> serverByRank_;    // and the table position of each rank
    mutable std::vector<uint32_t> serverIdAt_; // the table's ids, in table order
    // and, when they lie close together, the position of each id from the lowest on (-1: none)
    mutable std::vector<int> serverPosOfId_;
    mutable uint32_t serverIdLow_ = 0;
    mutable bool ranksDirty_ = false;

    std::vector<JobEntry> jobs_;
    std::vector<int32_t> jobOrder_;

    mutable bool jobIndexesDirty_ = false;
    mutable NameIndex jobByName_;
    mutable IdIndex jobByTreeItem_;
    mutable std::vector<EntryIndex> entryIndexes_; // parallel to jobs_

    // A fresh job's entries written in place when the table's ids and names are all
    // distinct and the job lists each known server at most once; false, having written
    // nothing, otherwise.
    bool PlaceByRank(std::vector<JobServer>& entries, std::span<const JobServerEntry> received);
    // The same for a job that lists some of the servers in table order, each once.
    bool PlaceInTableOrder(std::vector<JobServer>& entries,
                           std::span<const JobServerEntry> received);
    std::vector<int32_t> scratchStates_;
    std::vector<int> scratchFrom_;
    // Any other fresh job: where each of its entries comes from, in order (an index into the
    // received ones, or -1 - k for the excluded entry of server k).
    void Arrange(std::span<const JobServerEntry> received);
    std::vector<int> arrangement_;

    std::vector<int> scratchRanks_;
    std::vector<int> scratchKnown_;
    std::vector<int> scratchFlags_;
    std::vector<int> scratchStarts_;
    std::vector<int> scratchSorted_;
    std::vector<int> scratchUnknown_;
    std::vector<int> scratchBehind_;
    std::vector<int> scratchFollow_;
    std::vector<int> scratchGrouped_;
    std::vector<uint32_t> entryOrder_;

    QueueListenerList listeners_;
    QueueMemory memory_;
    bool loading_ = false;
    int noted_ = 0; // jobs of the load in progress handed to memory_
};
