/*
 * Remembers the queue of the last complete load in packed arrays and works out, job by job as the
 * next load arrives, what differs from it. A load runs from BeginLoad through SetEntryOrder,
 * before the first job, and one Note per job to EndLoad, which hands over the differences and
 * makes the new queue the remembered one. Jobs that match the old ones place by place are written
 * straight into known_; from the first that does not, jobs are packed into loading_, paired by
 * name and compared. Changes between loads go into known_ too, so the next load does not report
 * them again.
 */
#include "queue_memory.h"

#include <algorithm>
#include <cstring>

// --- one queue, compactly ---------------------------------------------------------------

int32_t QueueMemory::Snapshot::State(size_t position) const {
    // A byte other than kWide is the state itself. For kWide the sorted list `wide` decides: a
    // record for this very position gives the state kept whole, and no record means the state is
    // 255.
    const uint8_t code = states[position];
    if (code != kWide) {
        return code;
    }
    auto it = std::lower_bound(wide.begin(), wide.end(), position,
                               [](const auto& w, size_t p) { return w.first < p; });
    return it != wide.end() && it->first == position ? it->second : kWide;
}

void QueueMemory::Snapshot::SetState(size_t position, int32_t state, Job& job) {
    // `wide` must stay sorted by position, as State searches it by halves; lower_bound yields both
    // the record to change and the place for a new one.
    auto it = std::lower_bound(wide.begin(), wide.end(), position,
                               [](const auto& w, size_t p) { return w.first < p; });
    const bool kept = it != wide.end() && it->first == position;
    // The unsigned cast sends negative states the long way too: -1 shifted right by 8 leaves
    // 0xFFFFFF, so it is kept whole, while 0 to 255 fit the byte.
    if ((static_cast<uint32_t>(state) >> 8) == 0) {
        states[position] = static_cast<uint8_t>(state);
        if (kept) {
            wide.erase(it); // or a 255 would read as the state kept before
        }
        return;
    }
    states[position] = kWide;
    // The flag stays set when the state later becomes small again; that costs the quick
    // comparisons but changes no result.
    job.hasWide = true;
    if (kept) {
        it->second = state;
    } else {
        wide.insert(it, {position, state});
    }
}

// Writes one byte per entry to `out`, which is position `at` of `states`, and returns whether the
// ids are exactly the order's. `at` must lie past every position in `wide`, since states kept
// whole are appended there and the list has to stay sorted.
bool QueueMemory::Snapshot::Encode(std::span<const JobServer> entries, uint8_t* out, size_t at,
                                   bool& anyWide) {
    // One pass without a branch per entry, which the compiler turns into vector code: this
    // runs for every entry of every load. A state of 255 is its own byte: the code for a state
    // kept whole reads 255 when none is kept for its place.
    const size_t n = entries.size();
    const JobServer* in = entries.data();
    const uint32_t* orderIds = order.data();
    uint32_t wideBits = 0;
    uint32_t differ = 0;
    if (n == order.size()) {
        for (size_t i = 0; i < n; ++i) {
            const auto s = static_cast<uint32_t>(in[i].state);
            out[i] = static_cast<uint8_t>(s);
            wideBits |= s >> 8;
            differ |= in[i].serverId ^ orderIds[i];
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            const auto s = static_cast<uint32_t>(in[i].state);
            out[i] = static_cast<uint8_t>(s);
            wideBits |= s >> 8;
        }
        // A job of another length cannot be the order itself; Make then tries it as the order with
        // extras.
        differ = 1;
    }
    anyWide = wideBits != 0;
    if (anyWide) {
        // The first pass cut 300 to 44 (300 - 256); here its byte becomes kWide and 300 itself
        // goes into `wide`.
        for (size_t i = 0; i < n; ++i) {
            if ((static_cast<uint32_t>(in[i].state) >> 8) != 0) {
                out[i] = kWide;
                wide.emplace_back(at + i, in[i].state);
            }
        }
    }
    return differ == 0;
}

// Appends the job's name and states to the pools and returns a record of offsets into them, which
// stay right when the pools grow. The ids take the cheapest form that fits: the order alone, the
// order with extras, or a list. The caller puts the record into `jobs`.
QueueMemory::Job QueueMemory::Snapshot::Make(std::string_view name, uint16_t state,
                                             std::span<const JobServer> entries) {
    Job job{};
    job.nameAt = names.size();
    job.nameLength = static_cast<uint32_t>(name.size());
    names.append(name);
    job.state = state;
    const size_t n = entries.size();
    job.entryCount = static_cast<uint32_t>(n);
    job.statesAt = states.size();
    job.extrasAt = extras.size();

    states.resize(job.statesAt + n);
    bool anyWide = false;
    bool onOrder = Encode(entries, states.data() + job.statesAt, job.statesAt, anyWide);
    job.hasWide = anyWide;
    const size_t count = order.size();
    const JobServer* in = entries.data();

    // Otherwise each entry takes the next id of the order when it is that one, and the others
    // are extras; worth it while they are at most half the job.
    if (!onOrder && n >= count && (n - count) * 2 <= n) {
        size_t b = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t id = entries[i].serverId;
            if (b < count && id == order[b]) {
                ++b;
            } else {
                // The gap counts the order's ids that went before: on the order 10, 20, 30 a job
                // listing 10, 77, 20, 30 gets the one extra {1, 77}.
                extras.push_back({static_cast<uint32_t>(b), id});
            }
        }
        // Every id of the order must have been met in turn. If the job lacks one, b stops short of
        // the end, and the extras pushed for it are taken back before its ids go to a list.
        onOrder = b == count;
        if (!onOrder) {
            extras.resize(job.extrasAt);
        }
    }
    if (onOrder) {
        job.ids = kOnOrder;
        job.extraCount = static_cast<uint32_t>(extras.size() - job.extrasAt);
        return job;
    }

    bool sameIds = false;
    // A job with the same ids as the list stored last shares that list, so a run of jobs on the
    // same servers stores them once.
    if (!idLists.empty() && idLists.back().count == n) {
        const uint32_t* last = ids.data() + idLists.back().at;
        uint32_t apart = 0;
        for (size_t i = 0; i < n; ++i) {
            apart |= in[i].serverId ^ last[i];
        }
        sameIds = apart == 0;
    }
    if (!sameIds) {
        idLists.push_back({ids.size(), n});
        ids.resize(ids.size() + n);
        // Taken after the resize, which may move the array.
        uint32_t* to = ids.data() + idLists.back().at;
        for (size_t i = 0; i < n; ++i) {
            to[i] = entries[i].serverId;
        }
    }
    job.ids = static_cast<uint32_t>(idLists.size() - 1);
    return job;
}

void QueueMemory::Snapshot::Ids(const Job& job, std::vector<uint32_t>& out) const {
    // Spells out the ids as the job listed them, whichever form Make chose, so that out[i] belongs
    // to the state at statesAt + i.
    out.clear();
    if (job.ids != kOnOrder) {
        const IdList& list = idLists[job.ids];
        out.assign(ids.begin() + static_cast<std::ptrdiff_t>(list.at),
                   ids.begin() + static_cast<std::ptrdiff_t>(list.at + list.count));
        return;
    }
    out.reserve(job.entryCount);
    const Extra* extra = Extras(job);
    size_t e = 0;
    // b runs one past the last id so that extras behind the whole order, whose gap equals
    // order.size(), are written too.
    for (size_t b = 0; b <= order.size(); ++b) {
        for (; e < job.extraCount && extra[e].gap == b; ++e) {
            out.push_back(extra[e].id);
        }
        if (b < order.size()) {
            out.push_back(order[b]);
        }
    }
}

namespace {
// Asks to shrink where the spare room is over a quarter of what is used: with 100 elements a
// capacity of 125 stays and 126 does not.
template <typename Container>
void TrimSlack(Container& c) {
    if (c.capacity() - c.size() > c.size() / 4) {
        c.shrink_to_fit();
    }
}
} // namespace

void QueueMemory::Snapshot::Trim() {
    EachBuffer(*this, [](auto& c) { TrimSlack(c); });
}

void QueueMemory::Snapshot::Clear() {
    EachBuffer(*this, [](auto& c) { c.clear(); });
}

size_t QueueMemory::Snapshot::Bytes() const {
    // Counts capacity, not size, so spare room shows in the figure.
    size_t bytes = 0;
    EachBuffer(*this, [&](const auto& c) { bytes += c.capacity() * sizeof(c[0]); });
    return bytes;
}

// --- a load -----------------------------------------------------------------------------

void QueueMemory::Forget() {
    // With hasPrevious_ false the next BeginLoad leaves comparing_ false: that load is recorded
    // without comparison and EndLoad returns compared = false.
    hasPrevious_ = false;
    comparing_ = false;
    sharing_ = false;
    noted_ = 0;
    writtenInPlace_ = 0;
    // the room of the queue forgotten is kept for the next load, which then grows into memory
    // it has already
    loading_ = std::move(known_);
    loading_.Clear();
    known_ = Snapshot{};
    changes_ = QueueChanges{};
    byName_.Clear();
    sameNameNext_ = {};
    nextUnpaired_ = {};
    paired_ = {};
    orderPaired_ = false;
    orderPairing_ = Pairing{};
    knownOrder_.Clear();
    loadingOrder_.Clear();
}

void QueueMemory::BeginLoad() {
    // Must come first: it reads changes_, noted_ and sharing_ as an unfinished load left them, and
    // the lines below reset them.
    UndoInPlace(); // when the comparison starts over, it is against the queue before the load
    loading_.Clear();
    noted_ = 0;
    changes_ = QueueChanges{};
    expectedJobs_ = 0;
    orderPaired_ = false;
    loadingOrder_.Clear();
    comparing_ = hasPrevious_;
    sharing_ = comparing_;
    writtenInPlace_ = 0;
    // Stays false until SetEntryOrder has compared the orders; without that call no job is noted
    // in place.
    ordersEqual_ = false;
    inPlace_ = true;
    byName_.Clear();
    sameNameNext_.clear();
    nextUnpaired_.clear();
    paired_.assign(comparing_ ? known_.jobs.size() : 0, 0);
}

void QueueMemory::BuildNameIndex() {
    // Chains the earlier jobs of each name. For A, B, A with job 0 already paired,
    // sameNameNext_[0] is 2 and nextUnpaired_[0] is 2. nextUnpaired_ is kept at the first job of a
    // name and stays -1 at the others.
    const size_t count = known_.jobs.size();
    auto nameOf = [this](int i) { return known_.Name(known_.jobs[static_cast<size_t>(i)]); };
    byName_.Build(count, nameOf);
    sameNameNext_.assign(count, -1);
    nextUnpaired_.assign(count, -1);
    std::vector<int> lastOfName(count, -1); // by the first job of the name
    for (size_t i = 0; i < count; ++i) {
        const int job = static_cast<int>(i);
        const auto first = static_cast<size_t>(byName_.Find(nameOf(job), nameOf));
        if (lastOfName[first] >= 0) {
            sameNameNext_[static_cast<size_t>(lastOfName[first])] = job;
        }
        lastOfName[first] = job;
        // the jobs paired in place so far all stand before the others of their name
        if (nextUnpaired_[first] < 0 && paired_[i] == 0) {
            nextUnpaired_[first] = job;
        }
    }
}

void QueueMemory::SetEntryOrder(std::span<const uint32_t> ids) {
    if (noted_ > 0) {
        return; // the jobs noted so far are kept on the order they were noted with
    }
    loading_.order.clear();
    loading_.order.reserve(ids.size());
    loadingOrder_.Clear();
    for (const uint32_t id : ids) {
        // A repeated id is left out, because EnsureOrderPairing pairs by look-up and needs each id
        // to stand once.
        if (loadingOrder_.Find(id) < 0) {
            loadingOrder_.Insert(id, static_cast<int>(loading_.order.size()));
            loading_.order.push_back(id);
        }
    }
    orderPaired_ = false;
    ordersEqual_ = loading_.order == known_.order;
}

// Returns the earlier job that this one pairs with, or -1 for a job added. Once the jobs are out
// of place, each call uses up its partner, so it must run once per job.
int QueueMemory::TakePartner(std::string_view name, int job) {
    // A refresh lists mostly the same jobs in the same order. While every job so far paired
    // with the one at its own place, the earlier jobs of any name are all taken, so the job at
    // this place is the partner if it has the name; no look-up is needed.
    const auto at = static_cast<size_t>(job);
    const bool there = at < known_.jobs.size() && known_.Name(known_.jobs[at]) == name;
    if (inPlace_) {
        if (there) {
            return job;
        }
        // The first job out of place ends the short cut for the rest of the load. With A, B, C
        // before and A, C, B now, job 1 comes here and gets partner 2 by name; job 2 then finds B
        // at 1.
        inPlace_ = false;
        BuildNameIndex();
    } else if (there && nextUnpaired_[at] == job && sameNameNext_[at] < 0) {
        nextUnpaired_[at] = -1; // the only job of its name, not taken yet
        return job;
    }
    auto nameOf = [this](int i) { return known_.Name(known_.jobs[static_cast<size_t>(i)]); };
    const int first = byName_.Find(name, nameOf);
    if (first < 0) {
        return -1;
    }
    // -1 here means the earlier jobs of this name are all taken, so this one counts as added.
    const int partner = nextUnpaired_[static_cast<size_t>(first)];
    if (partner >= 0) {
        nextUnpaired_[static_cast<size_t>(first)] = sameNameNext_[static_cast<size_t>(partner)];
    }
    return partner;
}

void QueueMemory::ExpectJobs(size_t jobs) {
    // Used just to reserve room: a count that turns out wrong changes no result.
    expectedJobs_ = jobs;
}

void QueueMemory::MakeRoom(size_t more) {
    std::vector<uint8_t>& states = loading_.states;
    const size_t need = states.size() + more;
    if (need <= states.capacity()) {
        return;
    }
    // Room not yet written costs no resident memory, but a copy while growing costs what the
    // bytes hold twice over: room for the jobs expected, at the average so far, in one step.
    // The hint is a count from the peer, so how far ahead is bounded.
    constexpr size_t kMostAhead = size_t{64} << 20;
    // One more than the jobs packed so far, as Note calls this before adding the job whose entries
    // are counted in `need`.
    const size_t jobs = loading_.jobs.size() + 1;
    const size_t perJob = need / jobs;
    size_t room = 2 * states.capacity();
    // The division keeps perJob * expectedJobs_ from overflowing. With 1000 jobs expected and a
    // first job of 800 entries, room becomes 800 * 1000 + 800 / 8, that is 800,100 bytes.
    if (expectedJobs_ > jobs) {
        room = perJob > 0 && expectedJobs_ > kMostAhead / perJob
                   ? need + kMostAhead
                   : perJob * expectedJobs_ + need / 8;
    }
    // At least what this job needs and at most 64 MiB beyond it; the bound holds for the doubled
    // capacity as well.
    room = std::min(std::max(room, need), need + kMostAhead);
    states.reserve(room);
}

// Takes the job if the earlier queue has it at the same place with the same servers, and writes
// its changes straight into known_. All that can refuse it is checked before the first write, so
// after a false known_ and changes_ are untouched and Note can pack the job instead.
bool QueueMemory::NoteInPlace(int job, std::string_view name, uint16_t state,
                              std::span<const JobServer> entries) {
    if (!ordersEqual_ || static_cast<size_t>(job) >= known_.jobs.size()) {
        return false;
    }
    Job& before = known_.jobs[static_cast<size_t>(job)];
    const size_t n = entries.size();
    // With hasWide false a byte of 255 is the state 255 itself, so bytes can be compared and
    // reported as they are.
    if (before.ids != kOnOrder || before.extraCount != 0 || before.hasWide ||
        before.entryCount != n || n != known_.order.size() || known_.Name(before) != name) {
        return false;
    }
    // One pass that only reads, as most jobs of a refresh are unchanged: the ids must be the
    // order's, every state must fit its byte, and then any state that differs shows.
    const JobServer* in = entries.data();
    const uint32_t* ids = known_.order.data();
    uint8_t* was = known_.states.data() + before.statesAt;
    uint32_t differ = 0;
    uint32_t wideBits = 0;
    uint32_t changed = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto s = static_cast<uint32_t>(in[i].state);
        differ |= in[i].serverId ^ ids[i];
        wideBits |= s >> 8;
        // For earlier states 1, 2 and new states 1, 3 `changed` ends as 2 ^ 3 = 1, and the loop
        // further down reports entry 1 going from 2 to 3.
        changed |= s ^ was[i];
    }
    if (differ != 0 || wideBits != 0) {
        return false;
    }
    if (before.state != state) {
        changes_.jobStates.push_back({job, before.state, state});
        before.state = state;
    }
    if (changed != 0) {
        for (size_t i = 0; i < n; ++i) {
            const auto is = static_cast<uint8_t>(in[i].state);
            if (was[i] != is) {
                // The old state is recorded before the byte is overwritten, as UndoInPlace has
                // nothing else to restore it from.
                changes_.entryStates.push_back({job, static_cast<int>(i), ids[i], was[i], is});
                was[i] = is;
            }
        }
    }
    changes_.previousIndex.push_back(job);
    paired_[static_cast<size_t>(job)] = 1;
    return true;
}

void QueueMemory::StopSharing() {
    sharing_ = false;
    // noted_ goes on counting jobs that are not written into known_, so UndoInPlace needs this
    // number kept apart.
    writtenInPlace_ = noted_;
    loading_.jobs.reserve(std::max(expectedJobs_, known_.jobs.size()));
    loading_.states.reserve(known_.states.size());
    loading_.names.reserve(known_.names.size());
    // what the jobs noted in place wrote is what they are now
    for (size_t j = 0; j < static_cast<size_t>(noted_); ++j) {
        const Job& from = known_.jobs[j];
        // The id form carries over as it is: a job noted in place is on the order without extras,
        // and loading_ has the same order. Just the offsets into the pools change.
        Job job = from;
        job.nameAt = loading_.names.size();
        loading_.names.append(known_.Name(from));
        job.statesAt = loading_.states.size();
        const auto* bytes = known_.states.data() + from.statesAt;
        loading_.states.insert(loading_.states.end(), bytes, bytes + from.entryCount);
        job.extrasAt = loading_.extras.size();
        loading_.jobs.push_back(job);
    }
}

void QueueMemory::UndoInPlace() {
    // While sharing, every job noted so far was written into known_; after StopSharing, just those
    // before writtenInPlace_. Changes of later jobs were recorded without touching known_ and are
    // passed over.
    const int written = sharing_ ? noted_ : writtenInPlace_;
    // in place, an entry's index is its position and every state fits its byte
    for (const EntryStateChange& c : changes_.entryStates) {
        if (c.job < written) {
            const Job& job = known_.jobs[static_cast<size_t>(c.job)];
            known_.states[job.statesAt + static_cast<size_t>(c.entry)] =
                static_cast<uint8_t>(c.before.value_or(0));
        }
    }
    for (const JobStateChange& c : changes_.jobStates) {
        if (c.job < written) {
            known_.jobs[static_cast<size_t>(c.job)].state = c.before;
        }
    }
}

// The job's index is the number of jobs noted before it, so calls must come in the order of the
// model. The first job that NoteInPlace refuses ends the sharing for this load and is packed like
// those that follow.
void QueueMemory::Note(std::string_view name, uint16_t state, std::span<const JobServer> entries) {
    const int job = noted_;
    if (sharing_) {
        if (NoteInPlace(job, name, state, entries)) {
            ++noted_;
            return;
        }
        StopSharing();
    }
    if (loading_.jobs.capacity() < expectedJobs_) {
        loading_.jobs.reserve(expectedJobs_);
    }
    MakeRoom(entries.size());
    loading_.jobs.push_back(loading_.Make(name, state, entries));
    ++noted_;
    if (!comparing_) {
        return;
    }
    const int previous = TakePartner(name, job);
    // Pushed for added jobs too, as NoteInPlace does for its own, so that the list can be indexed
    // by job.
    changes_.previousIndex.push_back(previous);
    if (previous < 0) {
        changes_.addedJobs.push_back(job);
        return;
    }
    paired_[static_cast<size_t>(previous)] = 1;
    Compare(previous, job);
}

// Pairs two id lists: olderOf gets the older position of each newer entry or -1, and gone the
// older positions left over. Older 5, 5, 9 and newer 5, 9, 5 give olderOf 0, 2, 1 and an empty
// gone. For equal lists just `same` is set, and the caller must check it before using olderOf.
void QueueMemory::Pair(std::span<const uint32_t> older, std::span<const uint32_t> newer,
                       Pairing& out, std::vector<std::pair<uint32_t, int>>& scratchOlder,
                       std::vector<std::pair<uint32_t, int>>& scratchNewer) {
    out.same = std::equal(older.begin(), older.end(), newer.begin(), newer.end());
    out.olderOf.clear();
    out.gone.clear();
    if (out.same) {
        return;
    }
    // Sorted by id and then by position, so the k-th entry of an id pairs with its k-th.
    auto byId = [](std::span<const uint32_t> ids, std::vector<std::pair<uint32_t, int>>& to) {
        to.clear();
        to.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            to.emplace_back(ids[i], static_cast<int>(i));
        }
        std::sort(to.begin(), to.end());
    };
    byId(older, scratchOlder);
    byId(newer, scratchNewer);
    out.olderOf.assign(newer.size(), -1);
    size_t i = 0;
    size_t j = 0;
    while (i < scratchOlder.size() && j < scratchNewer.size()) {
        if (scratchOlder[i].first < scratchNewer[j].first) {
            out.gone.push_back(scratchOlder[i++].second);
        } else if (scratchNewer[j].first < scratchOlder[i].first) {
            ++j;
        } else {
            out.olderOf[static_cast<size_t>(scratchNewer[j++].second)] = scratchOlder[i++].second;
        }
    }
    for (; i < scratchOlder.size(); ++i) {
        out.gone.push_back(scratchOlder[i].second);
    }
    // The merge met these by id, but they are to be reported by position.
    std::sort(out.gone.begin(), out.gone.end());
}

void QueueMemory::EnsureOrderPairing() {
    // Worked out for the first job that needs it and reused for the rest of the load.
    if (orderPaired_) {
        return;
    }
    orderPaired_ = true;
    const std::vector<uint32_t>& older = known_.order;
    const std::vector<uint32_t>& newer = loading_.order;
    // Filled before the early return below, as OnOrders looks ids up in it even when the orders
    // are equal.
    knownOrder_.Clear();
    for (size_t i = 0; i < older.size(); ++i) {
        knownOrder_.Insert(older[i], static_cast<int>(i));
    }
    Pairing& p = orderPairing_;
    p.same = older == newer;
    p.olderOf.clear();
    p.gone.clear();
    if (p.same) {
        return;
    }
    // each id stands once in an order: a look-up pairs it
    std::vector<uint8_t> hit(older.size(), 0);
    // With 3, 5, 8 before and 5, 8, 9 now, olderOf becomes 1, 2, -1 and gone holds 0.
    p.olderOf.resize(newer.size());
    for (size_t i = 0; i < newer.size(); ++i) {
        const int from = knownOrder_.Find(newer[i]);
        p.olderOf[i] = from;
        if (from >= 0) {
            hit[static_cast<size_t>(from)] = 1;
        }
    }
    for (size_t i = 0; i < older.size(); ++i) {
        if (hit[i] == 0) {
            p.gone.push_back(static_cast<int>(i));
        }
    }
}

bool QueueMemory::OnOrders(const Job& before, const Job& after) {
    if (before.ids != kOnOrder || after.ids != kOnOrder) {
        return false;
    }
    EnsureOrderPairing();
    // An extra whose id an order holds is a server listed twice or out of its place: the
    // two parts would not pair as the whole lists do.
    auto apart = [this](const Extra* extra, uint32_t count) {
        for (uint32_t e = 0; e < count; ++e) {
            if (knownOrder_.Find(extra[e].id) >= 0 || loadingOrder_.Find(extra[e].id) >= 0) {
                return false;
            }
        }
        return true;
    };
    return apart(known_.Extras(before), before.extraCount) &&
           apart(loading_.Extras(after), after.extraCount);
}

void QueueMemory::Compare(int previous, int job) {
    const Job& before = known_.jobs[static_cast<size_t>(previous)];
    const Job& after = loading_.jobs[static_cast<size_t>(job)];
    if (before.state != after.state) {
        changes_.jobStates.push_back({job, before.state, after.state});
    }
    // Both ways report the same changes in the same sequence; the first saves writing out and
    // sorting the ids of each job.
    if (OnOrders(before, after)) {
        CompareOnOrders(before, after, job);
    } else {
        CompareIds(before, after, job);
    }
}

void QueueMemory::Report(const Job& before, const Job& after, int job, size_t position, uint32_t id,
                         int from) {
    // `position` is the entry's place in the new job and `from` its place in the earlier one,
    // negative for a server newly listed.
    const size_t at = after.statesAt + position;
    if (from < 0) {
        changes_.entryStates.push_back(
            {job, static_cast<int>(position), id, std::nullopt, loading_.State(at)});
        return;
    }
    const size_t was = before.statesAt + static_cast<size_t>(from);
    const uint8_t code = loading_.states[at];
    // Equal bytes settle it unless they are kWide: 300 and 400 both show kWide, so their whole
    // states must be compared.
    if (code == known_.states[was] && code != kWide) {
        return;
    }
    const int32_t is = loading_.State(at);
    const int32_t had = known_.State(was);
    if (had != is) {
        changes_.entryStates.push_back({job, static_cast<int>(position), id, had, is});
    }
}

// Compares entries whose ids are known to match one to one. ids[0] belongs to the first entry of
// the run, not of the job.
void QueueMemory::CompareRun(const Job& before, const Job& after, int job, size_t olderFrom,
                             size_t newerFrom, size_t count, const uint32_t* ids) {
    if (count == 0) {
        return;
    }
    const uint8_t* b = known_.states.data() + before.statesAt + olderFrom;
    const uint8_t* a = loading_.states.data() + after.statesAt + newerFrom;
    const bool wide = before.hasWide || after.hasWide;
    // Without states kept whole, equal bytes mean equal states, and an unchanged run is done after
    // one memcmp.
    if (!wide && std::memcmp(b, a, count) == 0) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (b[i] == a[i] && (b[i] != kWide || !wide)) {
            continue;
        }
        const int32_t had = known_.State(before.statesAt + olderFrom + i);
        const int32_t is = loading_.State(after.statesAt + newerFrom + i);
        if (had != is) {
            changes_.entryStates.push_back({job, static_cast<int>(newerFrom + i), ids[i], had, is});
        }
    }
}

// Walks the new job from front to back, so entries are reported in their order, and then reports
// what it lists no more. Ids from the order pair through orderPairing_, which OnOrders must have
// worked out first.
void QueueMemory::CompareOnOrders(const Job& before, const Job& after, int job) {
    const Extra* oe = known_.Extras(before);
    const Extra* ne = loading_.Extras(after);
    const size_t olderExtras = before.extraCount;
    const size_t newerExtras = after.extraCount;
    const std::vector<uint32_t>& order = loading_.order;
    const size_t count = order.size();

    // The extras pair among themselves, by id and occurrence; usually there are none.
    extraPartner_.assign(newerExtras, -1);
    extraPaired_.assign(olderExtras, 0);
    if (olderExtras > 0 && newerExtras > 0) {
        auto byId = [](const Extra* extra, size_t n, std::vector<std::pair<uint32_t, int>>& to) {
            to.clear();
            for (size_t e = 0; e < n; ++e) {
                to.emplace_back(extra[e].id, static_cast<int>(e));
            }
            std::sort(to.begin(), to.end());
        };
        byId(oe, olderExtras, scratchOlder_);
        byId(ne, newerExtras, scratchNewer_);
        size_t i = 0;
        size_t j = 0;
        while (i < scratchOlder_.size() && j < scratchNewer_.size()) {
            if (scratchOlder_[i].first < scratchNewer_[j].first) {
                ++i;
            } else if (scratchNewer_[j].first < scratchOlder_[i].first) {
                ++j;
            } else {
                extraPartner_[static_cast<size_t>(scratchNewer_[j].second)] =
                    scratchOlder_[i].second;
                extraPaired_[static_cast<size_t>(scratchOlder_[i].second)] = 1;
                ++i;
                ++j;
            }
        }
    }
    // An extra stands at its gap plus the extras before it.
    gone_.clear(); // what the job lists no more: (position before, id)
    auto reportExtra = [&](size_t e) {
        const int partner = extraPartner_[e];
        const int from = partner < 0 ? -1 : static_cast<int>(oe[partner].gap) + partner;
        Report(before, after, job, ne[e].gap + e, ne[e].id, from);
    };

    if (orderPairing_.same) {
        if (olderExtras == 0 && newerExtras == 0) {
            CompareRun(before, after, job, 0, 0, count, order.data());
            return;
        }
        // runs of the order between extras of either job compare in place
        size_t b = 0;
        size_t kn = 0;
        size_t ko = 0;
        for (;;) {
            for (; kn < newerExtras && ne[kn].gap == b; ++kn) {
                reportExtra(kn);
            }
            // Steps over the older extras standing here, so that ko counts those before b: the
            // next run starts at b + ko in the earlier job and at b + kn in the new one.
            for (; ko < olderExtras && oe[ko].gap == b; ++ko) {
            }
            if (b == count) {
                break;
            }
            // The run ends at the nearest gap of either job. With an order of 5 ids and one new
            // extra at gap 2, places 0 to 1 compare with 0 to 1, then 2 to 4 of the earlier job
            // with 3 to 5 of the new.
            size_t next = count;
            if (kn < newerExtras) {
                next = std::min<size_t>(next, ne[kn].gap);
            }
            if (ko < olderExtras) {
                next = std::min<size_t>(next, oe[ko].gap);
            }
            CompareRun(before, after, job, b + ko, b + kn, next - b, order.data() + b);
            b = next;
        }
    } else {
        // the farm's servers changed: the orders' pairing, worked out once for the load
        auto olderPosition = [&](int b) {
            const auto* end = oe + olderExtras;
            // Extras with a gap up to b stand before the order's id b, and their number is added:
            // with the extra {1, 77}, b = 0 stays at 0 and b = 1 moves to 2. The search relies on
            // Make writing gaps in ascending order.
            const auto* up = std::upper_bound(oe, end, static_cast<uint32_t>(b),
                                              [](uint32_t g, const Extra& x) { return g < x.gap; });
            return b + static_cast<int>(up - oe);
        };
        size_t kn = 0;
        for (size_t b = 0;; ++b) {
            for (; kn < newerExtras && ne[kn].gap == b; ++kn) {
                reportExtra(kn);
            }
            if (b == count) {
                break;
            }
            const int from = orderPairing_.olderOf[b];
            Report(before, after, job, b + kn, order[b], from < 0 ? -1 : olderPosition(from));
        }
        for (const int b : orderPairing_.gone) {
            gone_.emplace_back(static_cast<size_t>(olderPosition(b)),
                               known_.order[static_cast<size_t>(b)]);
        }
    }
    const size_t fromOrder = gone_.size();
    for (size_t e = 0; e < olderExtras; ++e) {
        if (extraPaired_[e] == 0) {
            gone_.emplace_back(oe[e].gap + e, oe[e].id);
        }
    }
    // Both halves are ascending by position already; merged, they follow the earlier job's own
    // sequence.
    std::inplace_merge(gone_.begin(), gone_.begin() + static_cast<std::ptrdiff_t>(fromOrder),
                       gone_.end());
    for (const auto& [position, id] : gone_) {
        changes_.entryStates.push_back(
            {job, -1, id, known_.State(before.statesAt + position), std::nullopt});
    }
}

void QueueMemory::CompareIds(const Job& before, const Job& after, int job) {
    // The general way, for a job kept as a list of ids or with an extra that an order holds: both
    // lists are written out and paired afresh.
    known_.Ids(before, olderIds_);
    loading_.Ids(after, newerIds_);
    Pair(olderIds_, newerIds_, pairing_, scratchOlder_, scratchNewer_);
    if (pairing_.same) {
        CompareRun(before, after, job, 0, 0, newerIds_.size(), newerIds_.data());
        return;
    }
    for (size_t i = 0; i < newerIds_.size(); ++i) {
        Report(before, after, job, i, newerIds_[i], pairing_.olderOf[i]);
    }
    for (const int from : pairing_.gone) {
        changes_.entryStates.push_back({job, -1, olderIds_[static_cast<size_t>(from)],
                                        known_.State(before.statesAt + static_cast<size_t>(from)),
                                        std::nullopt});
    }
}

QueueChanges QueueMemory::EndLoad() {
    QueueChanges changes = std::move(changes_);
    // Leaves UndoInPlace nothing to take back at the next BeginLoad, so a completed load stands.
    changes_ = QueueChanges{};
    changes.compared = comparing_;
    if (comparing_) {
        // Must run before known_ is resized or replaced below, as the names and indices of removed
        // jobs are read from it.
        for (size_t p = 0; p < known_.jobs.size(); ++p) {
            if (paired_[p] == 0) {
                changes.removedJobs.push_back(
                    {static_cast<int>(p), std::string(known_.Name(known_.jobs[p]))});
            }
        }
    }
    if (sharing_) {
        // the load is written into known_ already; what it no longer holds is taken off
        known_.jobs.resize(static_cast<size_t>(noted_));
        size_t end = 0;
        for (const Job& job : known_.jobs) {
            // The last job need not end last: Replace puts a job's states at the end of the pool
            // whatever its index.
            end = std::max(end, job.statesAt + job.entryCount);
        }
        known_.states.resize(end);
        auto stale = std::lower_bound(known_.wide.begin(), known_.wide.end(), end,
                                      [](const auto& w, size_t p) { return w.first < p; });
        // Records past the cut must go: states appended there later would find them as their own,
        // and `wide` would lose its order.
        known_.wide.erase(stale, known_.wide.end());
        sharing_ = false;
    } else {
        known_ = std::move(loading_);
        known_.Trim();
    }
    loading_ = Snapshot{};
    noted_ = 0;
    writtenInPlace_ = 0;
    hasPrevious_ = true;
    comparing_ = false;
    byName_.Clear();
    sameNameNext_ = {};
    nextUnpaired_ = {};
    paired_ = {};
    orderPaired_ = false;
    orderPairing_ = Pairing{};
    knownOrder_.Clear();
    loadingOrder_.Clear();
    return changes;
}

// --- between loads ----------------------------------------------------------------------

void QueueMemory::SetJobState(int job, uint16_t state) {
    // known_ follows each change between loads, so that the next load is compared with the current
    // state. An index out of range is ignored.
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
        // The job goes along because a state that does not fit its byte must also set its hasWide.
        known_.SetState(j.statesAt + static_cast<size_t>(entry), state, j);
    }
}

void QueueMemory::RemoveJob(int job) {
    // its bytes stay in the pools until the next load writes new ones
    if (job >= 0 && job < JobCount()) {
        // Later jobs move down by one index, but their offsets stay right as nothing in the pools
        // moves.
        known_.jobs.erase(known_.jobs.begin() + job);
    }
}

void QueueMemory::RemoveAllJobs() {
    // hasPrevious_ is left alone: after a completed load, the next one is compared with an empty
    // queue and reports its jobs as added, unlike after Forget.
    known_ = Snapshot{};
}

void QueueMemory::Replace(int job, std::string_view name, uint16_t state,
                          std::span<const JobServer> entries) {
    // An index one past the last adds a job. In both cases Make appends to the pools, which keeps
    // `wide` sorted; the states of a job replaced stay behind unused.
    if (job == JobCount()) {
        known_.jobs.push_back(known_.Make(name, state, entries));
    } else if (job >= 0 && job < JobCount()) {
        known_.jobs[static_cast<size_t>(job)] = known_.Make(name, state, entries);
    }
}
