#pragma once
// NoticeWatch: follows the queue, the progress answers and the session, and hands the notices
// the preferences want to whatever shows them (the desktop, or the status bar without it).
//
// What it learns is gathered and told at the next Flush, which the owner runs soon after
// `wake` asks for it (from the event loop, so that a load, or every progress answer of one
// tick, is told as one notice, and nothing is shown from inside an exchange with the manager).
//
// The connection: "lost" when an open session ends by a transport or protocol error, and
// "restored" when the next session opened is with the same manager. A connect that fails
// meanwhile keeps the loss; the operator closing the session, or opening one with another
// manager, forgets it.

#include "details/failure_reasons.h"
#include "net/job_progress_cache.h"
#include "net/manager_session.h"
#include "net/queue_listener.h"
#include "net/queue_model.h"
#include "net/session_listener.h"
#include "notify/load_events.h"
#include "notify/notice_texts.h"
#include "settings/settings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class NoticeWatch : public QueueListener, public SessionListener {
  public:
    using Notify = std::function<void(const Notice& notice)>;
    using Wake = std::function<void()>;

    // Follows all four until destroyed. `preferences` is read as each notice is made, so a
    // change the operator makes counts from the next one on.
    NoticeWatch(QueueModel& model, ManagerSession& session, const FailureReasons& reasons,
                JobProgressCache& progress, const Preferences& preferences, Notify notify,
                Wake wake);
    ~NoticeWatch() override;
    NoticeWatch(const NoticeWatch&) = delete;
    NoticeWatch& operator=(const NoticeWatch&) = delete;

    // Tells what was gathered since the last Flush, in the order it happened.
    void Flush();

    // --- QueueListener ---
    void QueueLoaded(const QueueChanges& changes) override;
    void EntryStateSet(int job, int entry, int32_t state) override;
    void JobRemoved(int job, std::string_view name) override;
    void AllJobsRemoved() override;
    void QueueCleared() override;

    // --- SessionListener ---
    void SessionOpened(int32_t readOnly) override;
    void SessionClosed(SessionEnd end, std::string_view text) override;

  private:
    void OnProgress(int job);
    // The queue's events so far become one notice, before a notice of the connection is added.
    void FoldEvents();
    void Add(std::optional<Notice> notice);

    QueueModel& model_;
    ManagerSession& session_;
    const FailureReasons& reasons_;
    JobProgressCache& progress_;
    const Preferences& preferences_;
    Notify notify_;
    Wake wake_;
    int progressListener_ = 0;

    LoadEvents events_;
    QueueEvents gathered_;
    std::vector<Notice> ready_;
    bool open_ = false;
    std::optional<std::string> lostManager_;
};
