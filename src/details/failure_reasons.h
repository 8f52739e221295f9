#pragma once
// Why each failed server failed, as far as its job's log says: the last error of every job log
// looked at, kept up to date by reading only what each log gained. A job's log is fetched only
// when a view has a failed server of that job to show (on screen, or selected), never for the
// whole farm.

#include "details/last_error_index.h"
#include "net/manager_session.h"
#include "net/queue_listener.h"
#include "net/queue_model.h"

#include <map>
#include <string>

class FailureReasons : public QueueListener {
  public:
    // Follows `model`: a cleared queue (another manager, a lost connection) forgets every log.
    explicit FailureReasons(QueueModel& model);
    ~FailureReasons() override;
    FailureReasons(const FailureReasons&) = delete;
    FailureReasons& operator=(const FailureReasons&) = delete;

    // Brings the job's log cache up to date (GLOG, only the lines not held yet) and reads what
    // it gained. false when the exchange lost the connection.
    bool Refresh(ManagerSession& session, QueueModel& model, int job);
    // The last error the job's log holds for the server, or null (none, or never looked at).
    const LastError* Find(const QueueModel& model, int job, std::string_view server) const;
    void QueueCleared() override { byJob_.clear(); }

  private:
    QueueModel& model_;
    std::map<std::string, LastErrorIndex, std::less<>> byJob_; // by job name
};
