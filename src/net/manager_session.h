#pragma once
// The client side of one connection to a network manager: the handshake, the handling of the
// transport's reports, the tear-down, and the exchanges built on top of them.
//
// Everything runs on the user-interface thread and blocks. A transport error closes the
// session from inside the failing call, so after every request a caller checks
// SessionExists() before it touches the session or the model again.

#include "load_progress.h"
#include "log_cache.h"
#include "platform/zedoz/zedoz.h"
#include "proto/query_records.h"
#include "queue_model.h"
#include "session_listener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ServerLogEntry {
    uint32_t serverId;
    std::string fileName; // within the run's cache folder
};

class ManagerSession {
  public:
    // The bytes of a log reply received and appended to the cache at a time. As large as the
    // transport's own buffer, so that the text goes from the socket straight into this buffer
    // and out to the file, without a copy in between; a transfer cut short keeps the parts
    // that arrived whole.
    static constexpr int32_t kLogPart = static_cast<int32_t>(TCPcomm::kReceiveBuffer);

    // Also removes the log cache folders that crashed runs left in the working directory.
    explicit ManagerSession(QueueModel& model);
    ~ManagerSession();
    ManagerSession(const ManagerSession&) = delete;
    ManagerSession& operator=(const ManagerSession&) = delete;

    // Listeners are told in the order they were added; one may be removed while it is told.
    void AddListener(SessionListener& listener);
    void RemoveListener(SessionListener& listener);

    enum class ConnectResult {
        Opened,  // greeted and asked QMGR; ReadOnly() holds the answer
        Refused, // the greeting said no; the connection stays open
        Failed,  // nothing came of it: the listeners heard why
    };
    // Opens a session to `name`: HOST, or HOST:PORT ([ADDRESS]:PORT) for another port than the
    // manager port. A session already open is dropped first, its model emptied. A name that
    // cannot be a manager's fails at once, sending nothing and telling nobody.
    ConnectResult Connect(std::string_view name);
    // Registered with the transport: code 0 = error, 1 = warning, anything else is ignored.
    void OnTransportError(int code, const char* text);
    void CloseSession();

    // Fills the model from the manager (LIST, then LJOB). 1 = both lists arrived completely;
    // on 0 the model is empty. The model tells its listeners as the load goes (a view works
    // out each job's rows as soon as its entries are in place).
    int LoadQueue(LoadProgress& progress);

    // --- queries; none shows a message. Callers check SessionExists() afterwards. ---
    // 1, or 0 with `out` zeroed.
    int GetJobProgress(std::string_view job, JobProgress& out);
    // The records as far as they arrived: empty when the exchange failed or the manager has
    // none. A count beyond reason closes the session like a transport error.
    std::vector<ServerJobStats> GetJobServerStats(std::string_view job);
    // 1, or 0 with `out` zeroed.
    int GetWeekSchedule(uint32_t server, WeekSchedule& out);
    // The manager's answer, or 0 when the exchange failed.
    int32_t SetWeekSchedule(uint32_t server, const WeekSchedule& schedule);
    // 0 without sending anything when no server has that name (compared without case).
    int32_t SetWeekScheduleByName(std::string_view server, const WeekSchedule& schedule);
    // 1 when the reply arrived; `out` is not to be used otherwise.
    int GetServerSystemInfo(uint32_t server, ServerSystemInfo& out);
    int GetManagerInfo(ManagerInfo& out);

    // --- control commands; none shows a message. Callers check SessionExists() afterwards. ---
    // The manager's answer (non-zero: deleted), 0 when the exchange failed. The job's cached
    // log is dropped in any case.
    int32_t DeleteJob(std::string_view job);
    // The manager's answer (non-zero: unassigned), 0 when the exchange failed.
    int32_t UnassignServer(std::string_view job, uint32_t server);
    // State 257 activates, 258 deactivates. The manager's answer, 0 when the exchange failed.
    int32_t SetJobState(std::string_view job, uint16_t state);
    int32_t ReactivateServer(std::string_view job, uint32_t server);
    // Sends a new order of the jobs by their ids (CHGO, its acknowledgement, then the ids; a
    // copy is taken, so nothing the caller holds changes under the wait). 1 when all of it went
    // through; 0, sending nothing, when the list is empty.
    int SendJobOrder(std::vector<int32_t> ids);

    // --- the local log cache; files in the run's own folder, deleted with it at exit ---
    // Brings the job's cache file up to date. `path` gets the file's full path as soon as it
    // is known, whatever happens to the transfer; empty when no cache folder can be made.
    // 1 = new text arrived in full.
    int FetchJobLog(std::string_view job, std::string& path);
    void FetchServerLog(uint32_t server, std::string& path);
    // Deletes every cache file this run created, and the run's cache folder.
    void DeleteCachedLogs();
    LogCache& Cache() { return logCache_; }
    const std::vector<std::string>& FetchedJobLogs() const { return fetchedJobLogs_; }
    const std::vector<ServerLogEntry>& FetchedServerLogs() const { return fetchedServerLogs_; }

    bool Connected() const { return connection_.handle != -1; }
    // The open connection's socket, for a watch on it while no request runs; -1 without one.
    int Socket() const { return transport_ != nullptr ? connection_.handle : -1; }
    // Between requests: notices a manager that went away, as the next request would (the
    // transport's error closes the session). false when it did.
    bool CheckConnection();
    // While set, a connection lost keeps the model as it was, for the views that go on showing
    // it until a reconnect loads it again; a new connection or a close by the program still
    // empties it.
    void SetKeepQueueOnLoss(bool keep) { keepQueueOnLoss_ = keep; }
    // Empties the model kept after a loss (no reconnect after all).
    void ForgetQueue() { model_.ClearQueue(); }
    bool SessionExists() const { return transport_ != nullptr; }

    int32_t ReadOnly() const { return readOnly_; }
    const std::string& LastConnectedName() const { return lastConnectedName_; }
    uint16_t ManagerPort() const { return managerPort_; }
    void SetManagerPort(uint16_t port) { managerPort_ = port; }
    // The settings file that holds the manager port, named when a connect fails.
    void SetSettingsFile(std::string path) { settingsFile_ = std::move(path); }

    // One request and its reply go through these. false = failed; the transport has reported
    // it and the session may be gone.
    bool Send(const void* data, int length, float timeout = 5.0f);
    bool Receive(void* data, int length, float timeout = 5.0f);
    // Receive, the bytes left where they arrived: `data` points at them until the next request
    // or receive (TCPcomm::ReceiveInPlace).
    bool ReceiveInPlace(size_t length, float timeout, const void*& data);

    const ConnectionInfo& Connection() const { return connection_; }

  private:
    // One request answered by one int32: the answer, or 0 when the exchange failed.
    template <size_t N>
    int32_t Command(const std::array<uint8_t, N>& request);
    // A reply that cannot be honest (a negative count, say) leaves the stream out of step with
    // the records; the connection is dropped and the operator told, as for a transport error.
    void ProtocolError(const std::string& text);
    // A report of the transport (code 0 error, 1 warning) or a protocol error, told.
    void Fail(int code, std::string message, SessionEnd end);
    // Tears the transport down and tells why.
    void Close(SessionEnd end, std::string_view text);
    bool ReceiveCount(int32_t& count, int32_t limit, const char* what);
    // The reply of GLOG/MLOG: its count, then the text appended to `path` in chunks.
    int ReceiveLog(const std::string& path, LogKind kind);
    // Deletes a job's cache file and takes it off the fetched list.
    void DropJobLog(std::string_view job);
    // Where the port of a failed connect came from and where the default is set; the
    // transport's report names only the host and the port it tried.
    std::string PortHint() const;

    // Tells every listener, on a copy of the list: a listener may go while it is told.
    template <typename Tell>
    void TellListeners(Tell&& tell);

    QueueModel& model_;
    std::vector<SessionListener*> listeners_;

    TCPcomm* transport_ = nullptr;
    ConnectionInfo connection_{};
    int32_t readOnly_ = 0;
    std::string lastConnectedName_;
    uint16_t managerPort_ = kDefaultManagerPort;
    std::string settingsFile_ = "the settings file";
    // Set from Connect until the greeting has arrived: a report then is a failed connect.
    bool connecting_ = false;
    bool keepQueueOnLoss_ = false;
    bool portTyped_ = false; // the connect under way goes to a port typed with the name
    // kept for the run; a closed session does not empty them
    std::vector<std::string> fetchedJobLogs_;
    std::vector<ServerLogEntry> fetchedServerLogs_;
    LogCache logCache_;
};
