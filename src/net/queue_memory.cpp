#include "queue_memory.h"

#include <algorithm>
#include <cstring>

// --- one queue, compactly ---------------------------------------------------------------

int32_t QueueMemory::Snapshot::State(size_t position) const {
    const uint8_t code = states[position];
    if (code != kWide) {
        return code;
    }
    auto it = std::lower_bound(wide.begin(), wide.end(), position,
                               [](const auto& w, size_t p) { return w.first < p; });
    return it != wide.end() && it->first == position ? it->second : kWide;
}

void QueueMemory::Snapshot::SetState(size_t position, int32_t state, Job& job) {
    if (static_cast<uint32_t>(state) < kWide) {
        states[position] = static_cast<uint8_t>(state); // a whole one left beside it is not read
        return;
    }
    states[position] = kWide;
    job.hasWide = true;
    auto it = std::lower_bound(wide.begin(), wide.end(), position,
                               [](const auto& w, size_t p) { return w.first < p; });
    if (it != wide.end() && it->first == position) {
        it->second = state;
    } else {
        wide.insert(it, {position, state});
    }
}

QueueMemory::Job QueueMemory::Snapshot::Make(std::string_view name, uint16_t state,
                                             std::span<const JobServerEntry> entries) {
    Job job{};
    job.nameAt = names.size();
    job.nameLength = static_cast<uint32_t>(name.size());
    names.append(name);
    job.state = state;
    const size_t n = entries.size();
    job.entryCount = static_cast<uint32_t>(n);
    job.statesAt = states.size();

    // Written and checked without a branch per entry: this runs for every entry of every load.
    states.resize(job.statesAt + n);
    uint8_t* out = states.data() + job.statesAt;
    bool anyWide = false;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = static_cast<uint32_t>(entries[i].state);
        const bool isWide = s >= kWide;
        out[i] = isWide ? kWide : static_cast<uint8_t>(s);
        anyWide |= isWide;
    }
    if (anyWide) {
        job.hasWide = true;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<uint32_t>(entries[i].state) >= kWide) {
                wide.emplace_back(job.statesAt + i, entries[i].state);
            }
        }
    }

    bool sameIds = false;
    if (!idLists.empty() && idLists.back().count == n) {
        const uint32_t* last = ids.data() + idLists.back().at;
        uint32_t differ = 0;
        for (size_t i = 0; i < n; ++i) {
            differ |= entries[i].serverId ^ last[i];
        }
        sameIds = differ == 0;
    }
    if (!sameIds) {
        idLists.push_back({ids.size(), n});
        ids.resize(ids.size() + n);
        uint32_t* to = ids.data() + idLists.back().at;
        for (size_t i = 0; i < n; ++i) {
            to[i] = entries[i].serverId;
        }
    }
    job.ids = static_cast<uint32_t>(idLists.size() - 1);
    return job;
}

namespace {
template <typename Container>
void TrimSlack(Container& c) {
    if (c.capacity() - c.size() > c.size() / 4) {
        c.shrink_to_fit();
    }
}
} // namespace

void QueueMemory::Snapshot::Trim() {
    TrimSlack(names);
    TrimSlack(jobs);
    TrimSlack(states);
    TrimSlack(wide);
    TrimSlack(ids);
    TrimSlack(idLists);
}

size_t QueueMemory::Snapshot::Bytes() const {
    return names.capacity() + jobs.capacity() * sizeof(Job) + states.capacity() +
           wide.capacity() * sizeof(wide[0]) + ids.capacity() * sizeof(uint32_t) +
           idLists.capacity() * sizeof(IdList);
}

// --- a load -----------------------------------------------------------------------------

void QueueMemory::Forget() {
    hasPrevious_ = false;
    comparing_ = false;
    known_ = Snapshot{};
    loading_ = Snapshot{};
    changes_ = QueueChanges{};
    byName_.Clear();
    sameNameNext_ = {};
    nextUnpaired_ = {};
    paired_ = {};
    pairing_ = Pairing{};
}

void QueueMemory::BeginLoad() {
    loading_ = Snapshot{};
    // a farm changes little from one load to the next: room for what the last one held
    loading_.jobs.reserve(known_.jobs.size());
    loading_.states.reserve(known_.states.size());
    loading_.names.reserve(known_.names.size());
    changes_ = QueueChanges{};
    pairing_ = Pairing{};
    comparing_ = hasPrevious_;
    if (!comparing_) {
        return;
    }
    const size_t count = known_.jobs.size();
    auto nameOf = [this](int i) { return known_.Name(known_.jobs[static_cast<size_t>(i)]); };
    byName_.Build(count, nameOf);
    sameNameNext_.assign(count, -1);
    nextUnpaired_.assign(count, -1);
    paired_.assign(count, 0);
    std::vector<int> lastOfName(count, -1); // by the first job of the name
    for (size_t i = 0; i < count; ++i) {
        const int job = static_cast<int>(i);
        const auto first = static_cast<size_t>(byName_.Find(nameOf(job), nameOf));
        if (first == i) {
            nextUnpaired_[i] = job;
        } else {
            sameNameNext_[static_cast<size_t>(lastOfName[first])] = job;
        }
        lastOfName[first] = job;
    }
}

int QueueMemory::TakePartner(std::string_view name) {
    auto nameOf = [this](int i) { return known_.Name(known_.jobs[static_cast<size_t>(i)]); };
    const int first = byName_.Find(name, nameOf);
    if (first < 0) {
        return -1;
    }
    const int partner = nextUnpaired_[static_cast<size_t>(first)];
    if (partner >= 0) {
        nextUnpaired_[static_cast<size_t>(first)] = sameNameNext_[static_cast<size_t>(partner)];
    }
    return partner;
}

void QueueMemory::Note(std::string_view name, uint16_t state,
                       std::span<const JobServerEntry> entries) {
    const int job = NotedCount();
    loading_.jobs.push_back(loading_.Make(name, state, entries));
    if (!comparing_) {
        return;
    }
    const int previous = TakePartner(name);
    changes_.previousIndex.push_back(previous);
    if (previous < 0) {
        changes_.addedJobs.push_back(job);
        return;
    }
    paired_[static_cast<size_t>(previous)] = 1;
    Compare(previous, job);
}

const QueueMemory::Pairing& QueueMemory::PairingOf(uint32_t older, uint32_t newer) {
    if (pairing_.older == older && pairing_.newer == newer) {
        return pairing_;
    }
    pairing_.older = older;
    pairing_.newer = newer;
    const std::span<const uint32_t> o = known_.Ids(older);
    const std::span<const uint32_t> n = loading_.Ids(newer);
    pairing_.same = std::equal(o.begin(), o.end(), n.begin(), n.end());
    pairing_.olderOf.clear();
    pairing_.gone.clear();
    if (pairing_.same) {
        return pairing_;
    }
    // Sorted by id and then by position, so the k-th entry of an id pairs with its k-th.
    auto byId = [](std::span<const uint32_t> ids, std::vector<std::pair<uint32_t, int>>& out) {
        out.clear();
        out.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            out.emplace_back(ids[i], static_cast<int>(i));
        }
        std::sort(out.begin(), out.end());
    };
    byId(o, scratchOlder_);
    byId(n, scratchNewer_);
    pairing_.olderOf.assign(n.size(), -1);
    size_t i = 0;
    size_t j = 0;
    while (i < scratchOlder_.size() && j < scratchNewer_.size()) {
        if (scratchOlder_[i].first < scratchNewer_[j].first) {
            pairing_.gone.push_back(scratchOlder_[i++].second);
        } else if (scratchNewer_[j].first < scratchOlder_[i].first) {
            ++j;
        } else {
            pairing_.olderOf[static_cast<size_t>(scratchNewer_[j++].second)] =
                scratchOlder_[i++].second;
        }
    }
    for (; i < scratchOlder_.size(); ++i) {
        pairing_.gone.push_back(scratchOlder_[i].second);
    }
    std::sort(pairing_.gone.begin(), pairing_.gone.end());
    return pairing_;
}

void QueueMemory::Compare(int previous, int job) {
    const Job& before = known_.jobs[static_cast<size_t>(previous)];
    const Job& after = loading_.jobs[static_cast<size_t>(job)];
    if (before.state != after.state) {
        changes_.jobStates.push_back({job, before.state, after.state});
    }
    const Pairing& pairing = PairingOf(before.ids, after.ids);
    const std::span<const uint32_t> ids = loading_.Ids(after.ids);
    auto& out = changes_.entryStates;
    const size_t n = after.entryCount;
    if (pairing.same) {
        const uint8_t* b = known_.states.data() + before.statesAt;
        const uint8_t* a = loading_.states.data() + after.statesAt;
        const bool wide = before.hasWide || after.hasWide;
        if (n == 0 || (!wide && std::memcmp(b, a, n) == 0)) {
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            if (b[i] == a[i] && (b[i] != kWide || !wide)) {
                continue;
            }
            const int32_t was = known_.State(before.statesAt + i);
            const int32_t is = loading_.State(after.statesAt + i);
            if (was != is) {
                out.push_back({job, static_cast<int>(i), ids[i], was, is});
            }
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const int from = pairing.olderOf[i];
        const int32_t is = loading_.State(after.statesAt + i);
        if (from < 0) {
            out.push_back({job, static_cast<int>(i), ids[i], std::nullopt, is});
            continue;
        }
        const int32_t was = known_.State(before.statesAt + static_cast<size_t>(from));
        if (was != is) {
            out.push_back({job, static_cast<int>(i), ids[i], was, is});
        }
    }
    const std::span<const uint32_t> olderIds = known_.Ids(before.ids);
    for (const int from : pairing.gone) {
        out.push_back({job, -1, olderIds[static_cast<size_t>(from)],
                       known_.State(before.statesAt + static_cast<size_t>(from)), std::nullopt});
    }
}

QueueChanges QueueMemory::EndLoad() {
    QueueChanges changes = std::move(changes_);
    changes_ = QueueChanges{};
    changes.compared = comparing_;
    if (comparing_) {
        for (size_t p = 0; p < known_.jobs.size(); ++p) {
            if (paired_[p] == 0) {
                changes.removedJobs.push_back(
                    {static_cast<int>(p), std::string(known_.Name(known_.jobs[p]))});
            }
        }
    }
    known_ = std::move(loading_);
    known_.Trim();
    loading_ = Snapshot{};
    hasPrevious_ = true;
    comparing_ = false;
    byName_.Clear();
    sameNameNext_ = {};
    nextUnpaired_ = {};
    paired_ = {};
    pairing_ = Pairing{};
    return changes;
}

// --- between loads ----------------------------------------------------------------------

void QueueMemory::SetJobState(int job, uint16_t state) {
    if (job >= 0 && job < JobCount()) {
        known_.jobs[static_cast<size_t>(job)].state = state;
    }
}

void QueueMemory::SetEntryState(int job, int entry, int32_t state) {
    if (job < 0 || job >= JobCount()) {
        return;
    }
    Job& j = known_.jobs[static_cast<size_t>(job)];
    if (entry >= 0 && static_cast<uint32_t>(entry) < j.entryCount) {
        known_.SetState(j.statesAt + static_cast<size_t>(entry), state, j);
    }
}

void QueueMemory::RemoveJob(int job) {
    // its bytes stay in the pools until the next load writes new ones
    if (job >= 0 && job < JobCount()) {
        known_.jobs.erase(known_.jobs.begin() + job);
    }
}

void QueueMemory::RemoveAllJobs() {
    known_ = Snapshot{};
}

void QueueMemory::Replace(int job, std::string_view name, uint16_t state,
                          std::span<const JobServerEntry> entries) {
    if (job == JobCount()) {
        known_.jobs.push_back(known_.Make(name, state, entries));
    } else if (job >= 0 && job < JobCount()) {
        known_.jobs[static_cast<size_t>(job)] = known_.Make(name, state, entries);
    }
}
