/*
 * Keeps one LastErrorIndex per job name rather than per queue position, so a job that moves in the
 * queue keeps its errors; Refresh feeds a job's index from its fetched log, and Find only looks up
 * what earlier Refresh calls read.
 */
#include "failure_reasons.h"

FailureReasons::FailureReasons(QueueModel& model) : model_(model) {
    model_.AddListener(*this);
}

FailureReasons::~FailureReasons() {
    model_.RemoveListener(*this);
}

bool FailureReasons::Refresh(ManagerSession& session, QueueModel& model, int job) {
    if (job < 0 || job >= model.JobCount()) {
        return true;
    }
    const std::string name(FieldText(model.Job(job).record.name));
    std::string path;
    session.FetchJobLog(name, path);
    // A lost session returns before the index is touched, so errors read earlier stay there.
    if (!session.SessionExists()) {
        return false;
    }
    // the fetch may have run the window's turn, but nothing in it changes the model
    if (job < model.JobCount() && FieldText(model.Job(job).record.name) == name) {
        model.SetJobLogPath(job, path);
    }
    byJob_[name].Refresh(path);
    return true;
}

const LastError* FailureReasons::Find(const QueueModel& model, int job,
                                      std::string_view server) const {
    if (job < 0 || job >= model.JobCount()) {
        return nullptr;
    }
    const auto it = byJob_.find(FieldText(model.Job(job).record.name));
    return it == byJob_.end() ? nullptr : it->second.Find(server);
}
