/*
 * Keeps progress answers in a vector indexed like the model's jobs and reshapes it on queue
 * events. The vector may be shorter than the job list: a missing slot and one with load 0 both
 * mean no answer. Changes are stored before listeners are told, so a listener calling Find gets
 * the new state.
 */
#include "job_progress_cache.h"

#include <algorithm>

JobProgressCache::JobProgressCache(QueueModel& model) : model_(model) {
    model_.AddListener(*this);
}

JobProgressCache::~JobProgressCache() {
    model_.RemoveListener(*this);
}

const JobProgressCache::Entry* JobProgressCache::Find(int job) const {
    if (job < 0 || static_cast<size_t>(job) >= entries_.size() || entries_[job].load == 0) {
        return nullptr;
    }
    // Points into the vector, so a later Set that grows it, a load or a removal can invalidate the
    // pointer.
    return &entries_[static_cast<size_t>(job)];
}

bool JobProgressCache::Fresh(int job) const {
    const Entry* e = Find(job);
    return e != nullptr && e->load == load_;
}

void JobProgressCache::Set(int job, const JobProgress& progress) {
    if (job < 0 || job >= model_.JobCount()) {
        return;
    }
    if (entries_.size() < static_cast<size_t>(model_.JobCount())) {
        entries_.resize(static_cast<size_t>(model_.JobCount()));
    }
    entries_[static_cast<size_t>(job)] = Entry{progress, load_};
    Tell(job);
}

int JobProgressCache::AddChangedListener(Changed changed) {
    changed_.emplace_back(nextId_, std::move(changed));
    return nextId_++;
}

void JobProgressCache::RemoveChangedListener(int id) {
    changed_.erase(std::remove_if(changed_.begin(), changed_.end(),
                                  [id](const auto& c) { return c.first == id; }),
                   changed_.end());
}

void JobProgressCache::Tell(int job) {
    const auto listeners = changed_; // a listener may go while it is told
    // A listener removed during this round is still called from the copy.
    for (const auto& [id, changed] : listeners) {
        changed(job);
    }
}

void JobProgressCache::QueueLoaded(const QueueChanges& changes) {
    ++load_;
    // Only as far as the last job an answer is carried to: a load before any answer was asked,
    // the first one above all, holds none, and a big farm's table of them is half a megabyte.
    std::vector<Entry> carried;
    // Without a comparison nothing is carried and the old answers are dropped.
    if (changes.compared) {
        const size_t jobs = static_cast<size_t>(model_.JobCount());
        for (size_t j = 0; j < jobs && j < changes.previousIndex.size(); ++j) {
            const int before = changes.previousIndex[j];
            if (before >= 0 && static_cast<size_t>(before) < entries_.size() &&
                entries_[static_cast<size_t>(before)].load != 0) {
                // With previousIndex {2, -1, 0} and answers for old jobs 0 and 2, the size goes to
                // 1, then 3; slot 1 keeps load 0.
                if (carried.size() <= j) {
                    carried.resize(j + 1);
                }
                // The entry keeps its old load number, so Fresh is false for it.
                carried[j] = entries_[static_cast<size_t>(before)];
            }
        }
    }
    entries_ = std::move(carried);
    Tell(-1);
}

void JobProgressCache::JobRemoved(int job, std::string_view /*name*/) {
    if (job >= 0 && static_cast<size_t>(job) < entries_.size()) {
        // Erasing moves later answers down one index: with job 1 removed, the answer at 2 is found
        // at 1.
        entries_.erase(entries_.begin() + job);
    }
    Tell(-1);
}

void JobProgressCache::AllJobsRemoved() {
    entries_.clear();
    Tell(-1);
}

void JobProgressCache::QueueCleared() {
    entries_.clear();
    Tell(-1);
}
