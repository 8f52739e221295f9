/*
 * Turns queue, progress and session callbacks into notices in two stages. Queue events collect in
 * gathered_, FoldEvents makes one notice of them in ready_, and Flush passes ready_ on to notify_.
 * Connection notices go through Add, which folds first, so events gathered before a lost
 * connection are told before it. The callbacks here use wake_ to ask for a Flush and do not call
 * notify_ themselves.
 */
#include "notify/notice_watch.h"

#include <iterator>

NoticeWatch::NoticeWatch(QueueModel& model, ManagerSession& session, const FailureReasons& reasons,
                         JobProgressCache& progress, const Preferences& preferences, Notify notify,
                         Wake wake)
    : model_(model), session_(session), reasons_(reasons), progress_(progress),
      preferences_(preferences), notify_(std::move(notify)), wake_(std::move(wake)) {
    model_.AddListener(*this);
    session_.AddListener(*this);
    // The lambda holds `this`, so the destructor has to take it out again by the number kept here.
    progressListener_ = progress_.AddChangedListener([this](int job) { OnProgress(job); });
}

NoticeWatch::~NoticeWatch() {
    progress_.RemoveChangedListener(progressListener_);
    session_.RemoveListener(*this);
    model_.RemoveListener(*this);
}

void NoticeWatch::Flush() {
    FoldEvents();
    // Taken out before the loop, so a notify_ that leads back to Add appends to ready_ and not to
    // the vector being walked.
    std::vector<Notice> ready = std::move(ready_);
    ready_.clear();
    for (const Notice& n : ready) {
        notify_(n);
    }
}

void NoticeWatch::FoldEvents() {
    if (gathered_.Empty()) {
        return;
    }
    if (std::optional<Notice> n = QueueNotice(gathered_, preferences_)) {
        ready_.push_back(std::move(*n));
    }
    // Emptied even when QueueNotice gave nothing, or those events would turn up again in a later
    // notice.
    gathered_ = {};
}

void NoticeWatch::Add(std::optional<Notice> notice) {
    FoldEvents();
    if (notice) {
        ready_.push_back(std::move(*notice));
        wake_();
    }
}

void NoticeWatch::QueueLoaded(const QueueChanges& changes) {
    QueueEvents found = events_.FromLoad(changes, model_, &reasons_);
    if (found.Empty()) {
        return;
    }
    std::move(found.completed.begin(), found.completed.end(),
              std::back_inserter(gathered_.completed));
    std::move(found.failed.begin(), found.failed.end(), std::back_inserter(gathered_.failed));
    wake_();
}

void NoticeWatch::OnProgress(int job) {
    if (job < 0) {
        return; // a load or a clear: the queue's own notices say what changed
    }
    const JobProgressCache::Entry* answer = progress_.Find(job);
    if (answer == nullptr) {
        return;
    }
    if (std::optional<JobCompleted> done = events_.FromProgress(job, model_, answer->progress)) {
        gathered_.completed.push_back(std::move(*done));
        wake_();
    }
}

void NoticeWatch::EntryStateSet(int job, int entry, int32_t /*state*/) {
    events_.EntryStateSet(job, entry, model_, &reasons_);
}

void NoticeWatch::JobRemoved(int job, std::string_view /*name*/) {
    events_.JobRemoved(job);
}

void NoticeWatch::AllJobsRemoved() {
    events_.Clear();
}

void NoticeWatch::QueueCleared() {
    events_.Clear();
}

void NoticeWatch::SessionOpened(int32_t /*readOnly*/) {
    open_ = true;
    const std::optional<std::string> lost = std::move(lostManager_);
    // Moving from an optional leaves it engaged with a moved-from string; the reset is what makes
    // it empty.
    lostManager_.reset();
    if (lost && *lost == session_.LastConnectedName()) {
        Add(ConnectionRestoredNotice(*lost, preferences_));
    }
}

void NoticeWatch::SessionClosed(SessionEnd end, std::string_view text) {
    const bool wasOpen = std::exchange(open_, false);
    if (!wasOpen) {
        return; // a connect that came to nothing, or a close with no session: no news
    }
    if (end == SessionEnd::TransportError || end == SessionEnd::ProtocolError) {
        // Kept even if no notice comes of it, so SessionOpened can still compare the names.
        lostManager_ = session_.LastConnectedName();
        Add(ConnectionLostNotice(*lostManager_, text, preferences_));
    }
}
