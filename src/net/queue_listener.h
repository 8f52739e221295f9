#pragma once
// What the queue model tells the views that subscribe to it (QueueModel::AddListener). Each
// notice comes after the change, with the model already in its new state; a listener overrides
// the notices it cares about. A listener must remove itself before it is destroyed.

#include "queue_changes.h"

#include <cstdint>
#include <string_view>

class QueueListener {
  public:
    virtual ~QueueListener() = default;

    // A load began and emptied the tables; jobs arrive until QueueLoaded (the load completed)
    // or QueueCleared (it failed). Indices held from before are no longer valid.
    virtual void QueueLoadStarted() {}
    // During a load: the job's entries are in place (while they are still in the cache, for a
    // view that works out its rows from them).
    virtual void JobLoaded(int /*job*/) {}
    virtual void QueueLoaded(const QueueChanges& /*changes*/) {}
    virtual void JobStateSet(int /*job*/, uint16_t /*state*/) {}
    virtual void EntryStateSet(int /*job*/, int /*entry*/, int32_t /*state*/) {}
    // `job` is where it stood; later jobs have moved up by one.
    virtual void JobRemoved(int /*job*/, std::string_view /*name*/) {}
    // Every job is gone; the servers stay.
    virtual void AllJobsRemoved() {}
    // Servers and jobs are gone, and with them what the next load would be compared with.
    virtual void QueueCleared() {}
};
