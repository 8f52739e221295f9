#pragma once
// Counts the servers of one job after another (CountJobServers' rule) against the server table
// as it stood when the counter was made: what a view that shows every job counts, after a load
// of a million entries or job by job while it lands.
//
// The table's ids are kept as a small open-addressing set, looked up inline. Jobs list their
// servers in the same order, so the id at a position of one job is nearly always the id at that
// position of the job before: what was found for it there is used again, and the set is asked
// only on a miss.

#include "details/job_overview.h"
#include "proto/records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class JobServerCounter {
  public:
    explicit JobServerCounter(std::span<const ServerRecord> servers);

    // The counts of a job with these entries.
    JobServerCounts Count(std::span<const JobServer> entries);
    // Whether the table has a server of this id.
    bool Known(uint32_t id) const;
    // The number of servers of the table it was made from.
    size_t ServerCount() const { return servers_; }

  private:
    struct Slot {
        uint32_t id = 0;
        bool used = false;
    };
    static size_t Hash(uint32_t id) { return (id * 0x9E3779B1u) ^ (id >> 16); }

    size_t servers_ = 0;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    // per entry position: the id last seen there, and whether the table has it
    std::vector<uint32_t> lastId_;
    std::vector<uint8_t> lastKnown_;
};
