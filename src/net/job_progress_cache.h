#pragma once
// The progress the manager last gave for each job (its GPRG answer), for the views that show
// progress without asking for it themselves: the jobs table, the tree's tool tips, the command
// line. It follows the model it is made for: a load carries each job's answer over to where the
// job now stands, marked as asked in an earlier load, so a view keeps showing it until it is
// asked again and never shows it for another job.

#include "net/queue_listener.h"
#include "net/queue_model.h"
#include "proto/query_records.h"

#include <cstdint>
#include <functional>
#include <vector>

class JobProgressCache : public QueueListener {
  public:
    struct Entry {
        JobProgress progress{};
        uint64_t load = 0; // the load it was asked in (Load())
    };

    // Follows `model` from now on, until destroyed.
    explicit JobProgressCache(QueueModel& model);
    ~JobProgressCache() override;
    JobProgressCache(const JobProgressCache&) = delete;
    JobProgressCache& operator=(const JobProgressCache&) = delete;

    // The answer known for the job at this index of the model, or none.
    const Entry* Find(int job) const;
    // An answer asked now, for the job at this index; listeners are told.
    void Set(int job, const JobProgress& progress);
    // The number of the load the model holds now: an entry from an earlier one is worth asking
    // again.
    uint64_t Load() const { return load_; }
    bool Fresh(int job) const;

    // Told the job whose answer changed; -1 when all of them may have (a load, a clear).
    using Changed = std::function<void(int job)>;
    int AddChangedListener(Changed changed);
    void RemoveChangedListener(int id);

    // --- QueueListener ---
    void QueueLoaded(const QueueChanges& changes) override;
    void JobRemoved(int job, std::string_view name) override;
    void AllJobsRemoved() override;
    void QueueCleared() override;

  private:
    void Tell(int job);

    QueueModel& model_;
    std::vector<Entry> entries_; // by job index; load 0 = never asked
    uint64_t load_ = 1;
    std::vector<std::pair<int, Changed>> changed_;
    int nextId_ = 1;
};
