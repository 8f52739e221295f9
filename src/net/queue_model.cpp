#include "queue_model.h"

#include "platform/ascii.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <unordered_set>

int CompareServerNames(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b);
}

std::string FoldServerName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

// --- the tree items of a job's entries -------------------------------------------------

TreeItemHandle EntryItems::OfAmongItemless(size_t e) const {
    const auto at = std::lower_bound(list_.begin(), list_.end(), static_cast<int32_t>(e));
    if (at != list_.end() && static_cast<size_t>(*at) == e) {
        return 0;
    }
    return first_ + static_cast<TreeItemHandle>(e - static_cast<size_t>(at - list_.begin()));
}

int EntryItems::Find(TreeItemHandle handle, size_t count) const {
    if (each_) {
        const auto at = std::find(list_.begin(), list_.end(), handle);
        return at == list_.end() ? -1 : static_cast<int>(at - list_.begin());
    }
    if (handle == 0) {
        if (first_ == 0) {
            return count == 0 ? -1 : 0;
        }
        return list_.empty() ? -1 : list_.front();
    }
    const int64_t row = int64_t{handle} - first_;
    if (first_ == 0 || row < 0 || row >= static_cast<int64_t>(count - list_.size())) {
        return -1;
    }
    // the row-th entry that has an item
    auto e = static_cast<size_t>(row);
    for (const int32_t itemless : list_) {
        if (static_cast<size_t>(itemless) > e) {
            break;
        }
        ++e;
    }
    return static_cast<int>(e);
}

void EntryItems::Inserted(size_t e) {
    if (each_) {
        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(e), 0);
        return;
    }
    if (first_ == 0) {
        return;
    }
    auto at = std::lower_bound(list_.begin(), list_.end(), static_cast<int32_t>(e));
    for (auto later = at; later != list_.end(); ++later) {
        ++*later;
    }
    list_.insert(at, static_cast<int32_t>(e));
}

void EntryItemsBuilder::AddOther(TreeItemHandle handle) {
    if (!out_.each_) {
        if (handle == 0) {
            out_.list_.push_back(static_cast<int32_t>(count_++));
            return;
        }
        if (rows_ == 0) {
            out_.first_ = handle;
            rows_ = 1;
            ++count_;
            return;
        }
        // not in a row: one handle per entry from now on
        std::vector<int32_t> each(count_);
        for (size_t e = 0; e < count_; ++e) {
            each[e] = out_.Of(e);
        }
        out_.list_ = std::move(each);
        out_.each_ = true;
    }
    out_.list_.push_back(handle);
    ++count_;
}

EntryItems EntryItemsBuilder::Finish() {
    if (!out_.each_ && out_.first_ == 0) {
        out_.list_.clear(); // no entry has an item
    }
    out_.list_.shrink_to_fit();
    return std::move(out_);
}

QueueModel::QueueModel() {
    servers_.reserve(64);
    serverFolded_.reserve(64);
    jobs_.reserve(64);
    entryIndexes_.reserve(64);
}

// --- look-ups ---------------------------------------------------------------------------

void QueueModel::RebuildJobIndexes() const {
    jobByName_.Build(jobs_.size(), [this](int i) { return JobName(i); });
    jobByTreeItem_.Clear();
    for (int i = 0; i < JobCount(); ++i) {
        jobByTreeItem_.Insert(static_cast<uint32_t>(jobs_[static_cast<size_t>(i)].treeItem), i);
    }
    jobIndexesDirty_ = false;
}

std::string_view QueueModel::JobName(int job) const {
    return FieldText(jobs_[static_cast<size_t>(job)].record.name);
}

int QueueModel::FindJobByName(std::string_view name) const {
    if (jobIndexesDirty_) {
        RebuildJobIndexes();
    }
    return jobByName_.Find(name, [this](int i) { return JobName(i); });
}

int QueueModel::FindJobByTreeItem(TreeItemHandle handle) const {
    if (jobIndexesDirty_) {
        RebuildJobIndexes();
    }
    return jobByTreeItem_.Find(static_cast<uint32_t>(handle));
}

int QueueModel::FindServerByName(std::string_view name) const {
    auto it = serverByFolded_.find(FoldServerName(name));
    return it == serverByFolded_.end() ? -1 : it->second;
}

int QueueModel::FindServerById(uint32_t id) const {
    return serverById_.Find(id);
}

int QueueModel::FindJobServerEntry(int job, uint32_t serverId) const {
    if (!ValidJob(job)) {
        return -1;
    }
    EntryIndex& index = entryIndexes_[static_cast<size_t>(job)];
    if (index.dirty) {
        const auto& entries = jobs_[static_cast<size_t>(job)].entries;
        index.byId.clear();
        index.byId.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            index.byId.emplace_back(entries[i].serverId, static_cast<int>(i));
        }
        std::sort(index.byId.begin(), index.byId.end());
        index.dirty = false;
    }
    auto it = std::lower_bound(index.byId.begin(), index.byId.end(),
                               std::pair<uint32_t, int>(serverId, -1));
    return (it != index.byId.end() && it->first == serverId) ? it->second : -1;
}

int QueueModel::FindJobServerEntryByName(int job, std::string_view serverName) const {
    int server = FindServerByName(serverName);
    if (server < 0) {
        return -1;
    }
    return FindJobServerEntry(job, servers_[static_cast<size_t>(server)].id);
}

JobServerSummary QueueModel::GetJobServerSummary(int job) const {
    JobServerSummary summary;
    if (!ValidJob(job)) {
        return summary;
    }
    // Only an entry that would tell something new is looked up: the tree asks this for every
    // job of a big farm, and most entries say what the first working one already said.
    for (const JobServer& e : jobs_[static_cast<size_t>(job)].entries) {
        const bool failed = IsFailedState(e.state);
        if (!failed && (summary.working || !IsWorkingState(e.state))) {
            continue;
        }
        if (FindServerById(e.serverId) < 0) {
            continue;
        }
        if (failed) {
            summary.failed = true;
            break;
        }
        summary.working = true;
    }
    return summary;
}

// --- changes ----------------------------------------------------------------------------

void QueueModel::AppendServer(const ServerRecord& server) {
    int index = ServerCount();
    servers_.push_back(server);
    serverFolded_.push_back(FoldServerName(FieldText(server.name)));
    serverById_.Insert(server.id, index);
    serverByFolded_.try_emplace(serverFolded_.back(), index);
    ranksDirty_ = true;
}

void QueueModel::ReserveJobs(size_t count) {
    jobs_.reserve(count);
    entryIndexes_.reserve(count);
    if (loading_) {
        memory_.ExpectJobs(count);
    }
}

int QueueModel::AppendJob(const JobRecord& record) {
    if (loading_) {
        NoteLoadedJobs(JobCount()); // the job before this one is complete
    }
    const bool inStep = InStep();
    int index = JobCount();
    jobs_.emplace_back(record);
    entryIndexes_.emplace_back();
    // the job indexes are built again at the next look-up, once for a whole load
    jobIndexesDirty_ = true;
    if (inStep) {
        RememberJob(index);
    }
    return index;
}

void QueueModel::EnsureRanks() const {
    if (!ranksDirty_) {
        return;
    }
    std::vector<int> order(servers_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return serverFolded_[static_cast<size_t>(a)] < serverFolded_[static_cast<size_t>(b)];
    });
    serverRank_.assign(servers_.size(), 0);
    serverFirst_.resize(servers_.size());
    for (size_t k = 0; k < servers_.size(); ++k) {
        serverFirst_[k] = FindServerById(servers_[k].id);
    }
    int rank = 0;
    bool distinct = true;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && serverFolded_[static_cast<size_t>(order[i])] !=
                         serverFolded_[static_cast<size_t>(order[i - 1])]) {
            ++rank;
        }
        serverRank_[static_cast<size_t>(order[i])] = rank;
        distinct = distinct && rank == static_cast<int>(i) &&
                   serverFirst_[static_cast<size_t>(order[i])] == order[i];
    }
    serverIdByRank_.clear();
    serverByRank_.clear();
    serverIdAt_.clear();
    serverPosOfId_.clear();
    if (distinct) {
        for (const int k : order) {
            serverIdByRank_.push_back(servers_[static_cast<size_t>(k)].id);
        }
        serverByRank_ = std::move(order);
        for (const ServerRecord& server : servers_) {
            serverIdAt_.push_back(server.id);
        }
        // Farms number their servers by address, mostly from one subnet: when the ids lie
        // close together, a table from id to position finds each entry's server at once. It
        // takes at most 32 bytes a server, against the 272 of the server's record.
        const auto [low, high] = std::minmax_element(serverIdAt_.begin(), serverIdAt_.end());
        const size_t span = static_cast<size_t>(*high - *low) + 1;
        if (span <= std::max<size_t>(4096, 8 * servers_.size())) {
            serverIdLow_ = *low;
            serverPosOfId_.assign(span, -1);
            for (size_t k = 0; k < servers_.size(); ++k) {
                serverPosOfId_[serverIdAt_[k] - *low] = static_cast<int>(k);
            }
        }
    }
    ranksDirty_ = false;
}

int QueueModel::RankOfServerId(uint32_t id) const {
    int server = FindServerById(id);
    return server < 0 ? -1 : serverRank_[static_cast<size_t>(server)];
}

void QueueModel::InvalidateEntries(int job) {
    entryIndexes_[static_cast<size_t>(job)].dirty = true;
}

void QueueModel::InsertJobServerEntry(int job, const JobServerEntry& entry) {
    if (!ValidJob(job)) {
        return;
    }
    InsertEntry(job, KeptEntry(entry));
    Touched(job);
}

void QueueModel::InsertEntry(int job, const JobServer& entry) {
    EnsureRanks();
    auto& entries = jobs_[static_cast<size_t>(job)].entries;
    size_t pos = entries.size();
    int newRank = RankOfServerId(entry.serverId);
    if (newRank >= 0) {
        for (size_t i = 0; i < entries.size(); ++i) {
            int rank = RankOfServerId(entries[i].serverId);
            if (rank >= 0 && rank > newRank) {
                pos = i;
                break;
            }
        }
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), entry);
    jobs_[static_cast<size_t>(job)].entryItems.Inserted(pos);
    InvalidateEntries(job);
}

void QueueModel::AppendMissingExcluded(int job) {
    std::unordered_set<uint32_t> listed;
    for (const JobServer& e : jobs_[static_cast<size_t>(job)].entries) {
        listed.insert(e.serverId);
    }
    for (const ServerRecord& server : servers_) {
        if (listed.insert(server.id).second) {
            InsertEntry(job, JobServer{server.id, kExcludedFromJob});
        }
    }
}

void QueueModel::AddLoadedEntries(int job, std::span<const JobServerEntry> received) {
    if (!ValidJob(job)) {
        return;
    }
    PlaceLoadedEntries(job, received);
    Touched(job);
    if (loading_) {
        listeners_.Notify([job](QueueListener& l) { l.JobLoaded(job); });
    }
}

void QueueModel::PlaceLoadedEntries(int job, std::span<const JobServerEntry> received) {
    EnsureRanks();
    auto& entries = jobs_[static_cast<size_t>(job)].entries;
    if (!entries.empty()) {
        // not a fresh job: what is there already decides where the new entries go
        for (const JobServerEntry& e : received) {
            InsertEntry(job, KeptEntry(e));
        }
        AppendMissingExcluded(job);
        return;
    }

    if (PlaceByRank(entries, received)) {
        InvalidateEntries(job);
        return;
    }

    // a table with shared ids or names, or a job that lists a server twice
    Arrange(received);
    entries.reserve(arrangement_.size()); // filled in place: no zeroing pass first
    for (const int from : arrangement_) {
        entries.push_back(
            from >= 0 ? KeptEntry(received[static_cast<size_t>(from)])
                      : JobServer{servers_[static_cast<size_t>(-from - 1)].id, kExcludedFromJob});
    }
    InvalidateEntries(job);
}

bool QueueModel::PlaceByRank(std::vector<JobServer>& entries,
                             std::span<const JobServerEntry> received) {
    // With every id and every folded name in the table its own, a fresh job holds one entry
    // per server in rank order: each received entry has its rank's place and the places left
    // over are the excluded servers. An id the table does not carry stands behind the known
    // entry that was last when it came (the greatest rank so far), or at the head before any;
    // that rank only grows, so those entries come grouped and in order already. One pass notes
    // where each place's entry comes from, one writes the entries in order.
    const size_t n = serverIdByRank_.size();
    if (n == 0 || n != servers_.size()) {
        return false;
    }
    // What a manager sends nearly always: every server once, in rank order. Each entry is then
    // at its own place already, and one pass that only compares tells so.
    if (received.size() == n) {
        const uint32_t* idOfRank = serverIdByRank_.data();
        uint32_t apart = 0;
        for (size_t i = 0; i < n; ++i) {
            apart |= received[i].serverId ^ idOfRank[i];
        }
        if (apart == 0) {
            entries.resize(n);
            std::transform(received.begin(), received.end(), entries.begin(), KeptEntry);
            return true;
        }
    }
    if (PlaceInTableOrder(entries, received)) {
        return true;
    }
    scratchFrom_.assign(n, -1);
    int* from = scratchFrom_.data();
    scratchUnknown_.clear();
    scratchBehind_.clear();
    const ServerRecord* servers = servers_.data();
    const int* rankOfServer = serverRank_.data();
    size_t next = 0; // managers list a job's servers in table order: try the next one first
    int greatest = -1;
    for (size_t i = 0; i < received.size(); ++i) {
        const uint32_t id = received[i].serverId;
        const int server =
            next < n && servers[next].id == id ? static_cast<int>(next) : FindServerById(id);
        if (server < 0) {
            scratchUnknown_.push_back(static_cast<int>(i));
            scratchBehind_.push_back(greatest); // -1 for the head
            continue;
        }
        const int rank = rankOfServer[server];
        if (from[rank] >= 0) {
            return false; // the same server listed twice
        }
        from[rank] = static_cast<int>(i);
        greatest = std::max(greatest, rank);
        next = static_cast<size_t>(server) + 1;
    }
    entries.reserve(n + scratchUnknown_.size());
    const uint32_t* idOfRank = serverIdByRank_.data();
    const int* unknown = scratchUnknown_.data();
    const int* behind = scratchBehind_.data();
    const size_t unknowns = scratchUnknown_.size();
    size_t u = 0;
    auto unknownsBehind = [&](int rank) {
        for (; u < unknowns && behind[u] == rank; ++u) {
            entries.push_back(KeptEntry(received[static_cast<size_t>(unknown[u])]));
        }
    };
    unknownsBehind(-1);
    for (size_t r = 0; r < n; ++r) {
        entries.push_back(from[r] >= 0 ? KeptEntry(received[static_cast<size_t>(from[r])])
                                       : JobServer{idOfRank[r], kExcludedFromJob});
        unknownsBehind(static_cast<int>(r));
    }
    return true;
}

namespace {

// The places of a job in rank order, each made when read: rank r is the server of that rank with
// its state in the job by table position (kExcludedFromJob for one it leaves out).
struct RankPlaces {
    using iterator_category = std::forward_iterator_tag;
    using value_type = JobServer;
    using difference_type = std::ptrdiff_t;
    using pointer = const JobServer*;
    using reference = JobServer;

    const uint32_t* idOfRank = nullptr;
    const int* serverOfRank = nullptr;
    const int32_t* stateAt = nullptr;
    size_t rank = 0;

    JobServer operator*() const {
        return {idOfRank[rank], stateAt[static_cast<size_t>(serverOfRank[rank])]};
    }
    RankPlaces& operator++() {
        ++rank;
        return *this;
    }
    RankPlaces operator++(int) {
        RankPlaces before = *this;
        ++rank;
        return before;
    }
    bool operator==(const RankPlaces& o) const { return rank == o.rank; }
};

} // namespace

bool QueueModel::PlaceInTableOrder(std::vector<JobServer>& entries,
                                   std::span<const JobServerEntry> received) {
    // Managers list a job's servers in the order of their table, leaving out those the job does
    // not name: one walk along the table gives each server its state in the job, and one pass
    // writes the places in rank order. Which servers are left out is anyone's guess, so the
    // walk does not branch on it. Anything else (an id the table lacks, one out of table order
    // or listed twice) leaves received entries over at the table's end, and is placed by rank.
    const size_t n = serverIdAt_.size();
    const size_t m = received.size();
    if (m > n) {
        return false;
    }
    // one more place, where an entry of no server of the table is written
    scratchStates_.assign(n + 1, kExcludedFromJob);
    int32_t* stateAt = scratchStates_.data();
    const JobServerEntry* in = received.data();
    if (!serverPosOfId_.empty()) {
        // each entry's server at once; the positions found must rise
        const int* posOfId = serverPosOfId_.data();
        const size_t span = serverPosOfId_.size();
        int last = -1;
        bool rising = true;
        for (size_t i = 0; i < m; ++i) {
            const size_t offset = in[i].serverId - serverIdLow_;
            if (offset >= span) {
                return false;
            }
            const int k = posOfId[offset];
            rising &= k > last;
            last = k;
            stateAt[k < 0 ? n : static_cast<size_t>(k)] = in[i].state;
        }
        if (!rising) {
            return false;
        }
    } else {
        // the next entry is the next server's or not; which, is anyone's guess
        const uint32_t* idAt = serverIdAt_.data();
        size_t i = 0;
        for (size_t k = 0; k < n && i < m; ++k) {
            // all ones when the entry is this server's
            const uint32_t listed = 0u - static_cast<uint32_t>(idAt[k] == in[i].serverId);
            stateAt[k] = static_cast<int32_t>((static_cast<uint32_t>(in[i].state) & listed) |
                                              (static_cast<uint32_t>(kExcludedFromJob) & ~listed));
            i += listed & 1u;
        }
        if (i < m) {
            return false;
        }
    }
    // each place made as it is written, once: a resize would zero them all first
    const RankPlaces first{serverIdByRank_.data(), serverByRank_.data(), stateAt, 0};
    RankPlaces last = first;
    last.rank = n;
    entries.assign(first, last);
    return true;
}

void QueueModel::Arrange(std::span<const JobServerEntry> received) {
    // Inserting one at a time before the first greater name, passing over entries the table
    // does not know, is a stable sort of the known entries by name; the excluded entries
    // follow the received ones in table order. An unknown entry is appended when it comes,
    // behind the entry that is last among the known ones then (the greatest name, the latest
    // of equal names), or at the head before any known one came; later insertions go before a
    // known entry, never between it and the unknown ones behind it, so each unknown entry
    // stays behind that known one, in arrival order. Ranks are small integers, so counting
    // sorts do it all in linear time.
    // scratch buffers kept between jobs: a load calls this once per job
    std::vector<int>& rankOf = scratchRanks_;
    std::vector<int>& known = scratchKnown_; // where each known entry comes from
    std::vector<int>& listed = scratchFlags_;
    std::vector<int>& start = scratchStarts_;
    std::vector<int>& sorted = scratchSorted_;
    std::vector<int>& unknown = scratchUnknown_;
    std::vector<int>& behind = scratchBehind_; // per unknown entry: 1 + its known one, 0 = head
    std::vector<int>& follow = scratchFollow_;
    rankOf.clear();
    known.clear();
    unknown.clear();
    behind.clear();
    listed.assign(servers_.size(), 0);
    int last = -1; // the known entry that stands last so far
    for (const JobServerEntry& e : received) {
        const int server = FindServerById(e.serverId);
        if (server < 0) {
            unknown.push_back(static_cast<int>(&e - received.data()));
            behind.push_back(last + 1);
            continue;
        }
        listed[static_cast<size_t>(server)] = 1;
        const int rank = serverRank_[static_cast<size_t>(server)];
        if (last < 0 || rank >= rankOf[static_cast<size_t>(last)]) {
            last = static_cast<int>(known.size());
        }
        rankOf.push_back(rank);
        known.push_back(static_cast<int>(&e - received.data()));
    }
    for (size_t k = 0; k < servers_.size(); ++k) {
        const int first = serverFirst_[k];
        if (listed[static_cast<size_t>(first)] != 0) {
            continue;
        }
        listed[static_cast<size_t>(first)] = 1;
        rankOf.push_back(serverRank_[static_cast<size_t>(first)]);
        known.push_back(-static_cast<int>(k) - 1);
    }
    // the known entries in name order; ranks lie in [0, number of servers)
    start.assign(servers_.size() + 1, 0);
    for (int r : rankOf) {
        ++start[static_cast<size_t>(r) + 1];
    }
    for (size_t r = 1; r < start.size(); ++r) {
        start[r] += start[r - 1];
    }
    sorted.resize(known.size());
    for (size_t i = 0; i < known.size(); ++i) {
        sorted[static_cast<size_t>(start[static_cast<size_t>(rankOf[i])]++)] = static_cast<int>(i);
    }
    // the unknown entries grouped by the known one they stand behind, in arrival order; after
    // the fill, group b is [follow[b], follow[b + 1])
    follow.assign(known.size() + 3, 0);
    for (int b : behind) {
        ++follow[static_cast<size_t>(b) + 2];
    }
    for (size_t b = 2; b < follow.size(); ++b) {
        follow[b] += follow[b - 1];
    }
    std::vector<int>& grouped = scratchGrouped_;
    grouped.resize(unknown.size());
    for (size_t u = 0; u < unknown.size(); ++u) {
        grouped[static_cast<size_t>(follow[static_cast<size_t>(behind[u]) + 1]++)] = unknown[u];
    }
    std::vector<int>& out = arrangement_;
    out.clear();
    out.reserve(known.size() + unknown.size());
    auto appendGroup = [&](size_t b) {
        out.insert(out.end(), grouped.begin() + follow[b], grouped.begin() + follow[b + 1]);
    };
    appendGroup(0);
    for (int i : sorted) {
        out.push_back(known[static_cast<size_t>(i)]);
        appendGroup(static_cast<size_t>(i) + 1);
    }
}

void QueueModel::SetJobState(int job, uint16_t state) {
    if (!ValidJob(job)) {
        return;
    }
    jobs_[static_cast<size_t>(job)].record.state = state;
    if (loading_) {
        Touched(job);
    } else if (InStep()) {
        memory_.SetJobState(job, state);
    }
    listeners_.Notify([&](QueueListener& l) { l.JobStateSet(job, state); });
}

void QueueModel::SetJobLogPath(int job, std::string path) {
    if (ValidJob(job)) {
        jobs_[static_cast<size_t>(job)].logPath = std::move(path);
    }
}

void QueueModel::SetJobTreeItem(int job, TreeItemHandle handle) {
    if (ValidJob(job)) {
        jobs_[static_cast<size_t>(job)].treeItem = handle;
        jobIndexesDirty_ = true;
    }
}

void QueueModel::SetEntryState(int job, int entry, int32_t state) {
    if (!ValidJob(job)) {
        return;
    }
    auto& entries = jobs_[static_cast<size_t>(job)].entries;
    if (entry < 0 || static_cast<size_t>(entry) >= entries.size()) {
        return;
    }
    entries[static_cast<size_t>(entry)].state = state;
    if (loading_) {
        Touched(job);
    } else if (InStep()) {
        memory_.SetEntryState(job, entry, state);
    }
    listeners_.Notify([&](QueueListener& l) { l.EntryStateSet(job, entry, state); });
}

// --- loads and what they tell ---------------------------------------------------------

void QueueModel::BeginLoad() {
    ClearTables();
    loading_ = true;
    RestartComparison();
    listeners_.Notify([](QueueListener& l) { l.QueueLoadStarted(); });
}

void QueueModel::EndLoad(bool complete) {
    if (!complete) {
        // A transport error during the load may have cleared the model, and told so, already.
        if (loading_ || !jobs_.empty() || !servers_.empty() || memory_.HasPrevious()) {
            ClearQueue();
        }
        return;
    }
    if (!loading_) {
        // cleared while it ran: whatever arrived since is compared with nothing
        RestartComparison();
    }
    NoteLoadedJobs(JobCount());
    loading_ = false;
    noted_ = 0;
    const QueueChanges changes = memory_.EndLoad();
    listeners_.Notify([&](QueueListener& l) { l.QueueLoaded(changes); });
}

void QueueModel::RestartComparison() {
    memory_.BeginLoad();
    noted_ = 0;
}

std::span<const uint32_t> QueueModel::EntryOrder() {
    EnsureRanks();
    if (!serverIdByRank_.empty() || servers_.empty()) {
        return serverIdByRank_;
    }
    // shared ids or names: each id at its first server, as a job that lists nothing has them
    std::vector<int> first;
    for (size_t k = 0; k < servers_.size(); ++k) {
        if (serverFirst_[k] == static_cast<int>(k)) {
            first.push_back(static_cast<int>(k));
        }
    }
    std::stable_sort(first.begin(), first.end(), [this](int a, int b) {
        return serverRank_[static_cast<size_t>(a)] < serverRank_[static_cast<size_t>(b)];
    });
    entryOrder_.clear();
    for (const int k : first) {
        entryOrder_.push_back(servers_[static_cast<size_t>(k)].id);
    }
    return entryOrder_;
}

void QueueModel::NoteLoadedJobs(int count) {
    if (noted_ == 0 && noted_ < count) {
        memory_.SetEntryOrder(EntryOrder());
    }
    for (; noted_ < count; ++noted_) {
        const JobEntry& job = jobs_[static_cast<size_t>(noted_)];
        memory_.Note(FieldText(job.record.name), job.record.state, job.entries);
    }
}

void QueueModel::RememberJob(int job) {
    const JobEntry& j = jobs_[static_cast<size_t>(job)];
    memory_.Replace(job, FieldText(j.record.name), j.record.state, j.entries);
}

void QueueModel::Touched(int job) {
    if (loading_) {
        if (job < noted_) {
            RestartComparison(); // rare: only a hand-made load changes a job it has left
        }
    } else if (InStep()) {
        RememberJob(job);
    }
}

void QueueModel::ClearTables() {
    jobs_.clear();
    entryIndexes_.clear();
    jobByName_.Clear();
    jobByTreeItem_.Clear();
    jobIndexesDirty_ = false;
    servers_.clear();
    serverFolded_.clear();
    serverById_.Clear();
    serverByFolded_.clear();
    serverRank_.clear();
    serverFirst_.clear();
    serverIdByRank_.clear();
    serverByRank_.clear();
    serverIdAt_.clear();
    serverPosOfId_.clear();
    ranksDirty_ = false;
}

void QueueModel::ClearQueue() {
    ClearTables();
    memory_.Forget();
    loading_ = false;
    noted_ = 0;
    listeners_.Notify([](QueueListener& l) { l.QueueCleared(); });
}

void QueueModel::RemoveJob(int index) {
    if (!ValidJob(index)) {
        return;
    }
    if (loading_) {
        if (index < noted_) {
            RestartComparison();
        }
    } else if (InStep()) {
        memory_.RemoveJob(index);
    }
    const std::string name(JobName(index));
    jobs_.erase(jobs_.begin() + index);
    entryIndexes_.erase(entryIndexes_.begin() + index);
    jobIndexesDirty_ = true;
    listeners_.Notify([&](QueueListener& l) { l.JobRemoved(index, name); });
}

void QueueModel::RemoveAllJobs() {
    if (loading_) {
        if (noted_ > 0) {
            RestartComparison();
        }
    } else if (InStep()) {
        memory_.RemoveAllJobs();
    }
    jobs_.clear();
    entryIndexes_.clear();
    jobByName_.Clear();
    jobByTreeItem_.Clear();
    jobIndexesDirty_ = false;
    listeners_.Notify([](QueueListener& l) { l.AllJobsRemoved(); });
}
