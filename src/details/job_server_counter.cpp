#include "job_server_counter.h"

JobServerCounter::JobServerCounter(std::span<const ServerRecord> servers)
    : servers_(servers.size()) {
    size_t size = 16;
    while (size < servers.size() * 2) {
        size *= 2;
    }
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (const ServerRecord& s : servers) {
        for (size_t at = Hash(s.id) & mask_;; at = (at + 1) & mask_) {
            if (!slots_[at].used || slots_[at].id == s.id) {
                slots_[at] = {s.id, true};
                break;
            }
        }
    }
}

bool JobServerCounter::Known(uint32_t id) const {
    for (size_t at = Hash(id) & mask_;; at = (at + 1) & mask_) {
        if (!slots_[at].used) {
            return false;
        }
        if (slots_[at].id == id) {
            return true;
        }
    }
}

JobServerCounts JobServerCounter::Count(std::span<const JobServer> entries) {
    const size_t n = entries.size();
    if (lastId_.size() < n) {
        // a position not seen yet holds id 0 as unknown; id 0 itself is looked up once
        const size_t from = lastId_.size();
        lastId_.resize(n, 0);
        lastKnown_.resize(n, 0);
        const bool zeroKnown = Known(0);
        for (size_t i = from; i < n; ++i) {
            lastKnown_[i] = zeroKnown ? 1 : 0;
        }
    }
    uint32_t* lastId = lastId_.data();
    uint8_t* lastKnown = lastKnown_.data();
    const JobServer* in = entries.data();
    // Whether every position holds the id it held before, in a pass of its own: nearly always
    // it does, and then the counting pass below has no call in it and goes a few entries a step.
    uint32_t apart = 0;
    for (size_t i = 0; i < n; ++i) {
        apart |= lastId[i] ^ in[i].serverId;
    }
    if (apart != 0) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t id = in[i].serverId;
            if (lastId[i] != id) {
                lastId[i] = id;
                lastKnown[i] = Known(id) ? 1 : 0;
            }
        }
    }
    int total = 0;
    int working = 0;
    int failed = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t state = in[i].state;
        // counted without a branch on the state: this runs for every entry of a load
        const int counted = lastKnown[i] & static_cast<int>(state != kExcludedFromJob);
        total += counted;
        working += counted & static_cast<int>(IsWorkingState(state));
        failed += counted & static_cast<int>(IsFailedState(state));
    }
    return {working, failed, total};
}
