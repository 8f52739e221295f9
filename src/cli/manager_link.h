#pragma once
// The command line's one connection to a manager: the queue model and the session, what the
// session told about its end, and the limits a run puts on it (--timeout, SIGINT and SIGTERM).
// When it goes, so do the session and every log cache file the run fetched.

#include "cli/outcome.h"
#include "net/load_progress.h"
#include "net/manager_session.h"
#include "net/queue_model.h"
#include "net/session_listener.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

class ManagerLink : public SessionListener, private LoadProgress {
  public:
    // `name`: HOST[:PORT] as the operator gave it, checked already. `timeout`: the longest one
    // request may wait for the manager, in seconds; 0 for only the transport's own limits.
    ManagerLink(std::string name, uint16_t managerPort, std::string settingsFile, double timeout);
    ~ManagerLink() override;
    ManagerLink(const ManagerLink&) = delete;
    ManagerLink& operator=(const ManagerLink&) = delete;

    // Connects and shakes hands.
    Outcome Open();
    // Loads the queue, opening the session first when none is open.
    Outcome Load();
    // Closes the session and keeps the log cache: a watch lets go of the manager between its
    // polls, so it never keeps another client from the queue's read-write access for long.
    void Close();

    // Runs one request (or a few that belong together) within the --timeout limit.
    template <typename Request>
    auto Exchange(Request&& request) {
        Arm();
        auto answer = request();
        Disarm();
        return answer;
    }
    // The same limit around exchanges made elsewhere (the queue actions'), from Arm to Disarm.
    void Arm();
    void Disarm() { deadline_.reset(); }

    bool Alive() const { return session_.SessionExists(); }
    // The outcome of a session gone: the transport's words, a time-out, or an interruption.
    Outcome Lost() const;

    QueueModel& Model() { return model_; }
    ManagerSession& Session() { return session_; }
    bool ReadOnly() const { return session_.ReadOnly() != 0; }
    const std::string& Name() const { return name_; }

    // The job the operator named: its own bytes, else a job whose name shows as the text given
    // (a Latin-1 name typed as the UTF-8 a JSON listing gave). -1 when none.
    int FindJob(std::string_view given) const;
    // The server the operator named, found the same two ways (its name compared without case,
    // as the window finds a server); -1 when none.
    int FindServer(std::string_view given) const;

    Outcome NoJob(std::string_view given) const;
    Outcome NoServer(std::string_view given) const;
    // The refusal of a change in a read-only session.
    Outcome RefuseReadOnly(std::string_view command) const;

    // --- SessionListener ---
    void SessionClosed(SessionEnd end, std::string_view text) override;
    void SessionError(std::string_view text) override;

  private:
    bool WaitTurn();

    // --- LoadProgress: nothing to show ---
    void Start(std::string_view) override {}
    void SetText(std::string_view) override {}
    void SetRange(uint16_t) override {}
    void SetPosition(int) override {}
    void Done(std::string_view) override {}

    std::string name_;
    double timeout_;
    QueueModel model_;
    ManagerSession session_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::string lastError_;
    bool timedOut_ = false;
    bool interrupted_ = false;
};

} // namespace cli
