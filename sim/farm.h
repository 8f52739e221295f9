#pragma once
// The farm behind the simulated manager: servers with weekly schedules and machines, jobs
// with frame ranges, and time that moves on. Active jobs are rendered frame by frame by the
// servers assigned to them, within their schedules; now and then a frame fails, and the job's
// log says why. Every job and every server keeps a log in the grammar the client reads.
//
// No sockets here: the manager loop asks the farm for answers and tells it the time.

#include "proto/query_records.h"
#include "proto/records.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim {

// Entry state of a server that the manager does not list for a job.
inline constexpr int32_t kNotListed = 0;

struct SimServer {
    ServerRecord record{};
    WeekSchedule schedule{};
    ServerSystemInfo machine{};
    std::string log;
    bool present = true;
    // the frame under way: job id, frame number, when it started and when it ends
    int32_t busyJob = 0;
    int32_t frame = 0;
    double frameStart = 0;
    double frameEnd = 0;
    bool stale = false; // its states in the jobs are to be worked out again
};

struct SimStats {
    double seconds = 0;
    int32_t frames = 0;
};

struct SimJob {
    JobRecord record{};
    std::vector<int32_t> states;    // by server index; kNotListed = not sent in LJOB
    std::vector<uint8_t> frameDone; // by frame index: 0 to do, 1 rendering, 2 done
    int32_t framesDone = 0;
    size_t todoFrom = 0;         // no frame to do lies before this index
    std::vector<SimStats> stats; // by server index
    std::string log;
    int64_t logGrowth = 0;      // generated lines added after each GLOG of this job
    int64_t linesGenerated = 0; // so far, which picks the next frame and server
    bool stale = false;         // its servers' states are to be worked out again
};

class Farm {
  public:
    // A generated farm: names, ids, jobs, schedules and machines from the seed.
    static Farm Generate(int servers, int jobs, uint32_t seed, double now);
    // A small, readable farm with a job in every state and a server in every assignment state.
    static Farm Demo(double now);

    // Moves the farm's clock to `now` (seconds since the epoch), rendering what falls in.
    void AdvanceTo(double now);
    double Now() const { return now_; }

    const std::vector<SimServer>& Servers() const { return servers_; }
    const std::vector<SimJob>& Jobs() const { return jobs_; }
    int JobsServiced() const { return jobsServiced_; }

    // --- the answers ---
    std::vector<uint8_t> ListReply() const;
    std::vector<uint8_t> LjobReply() const;
    JobProgress Progress(std::string_view job) const;
    std::vector<ServerJobStats> Stats(std::string_view job) const;
    bool Schedule(uint32_t server, WeekSchedule& out) const;
    ServerSystemInfo Machine(uint32_t server) const;
    // The log text; empty for an unknown job or server.
    std::string_view JobLog(std::string_view job) const;
    std::string_view ServerLog(uint32_t server) const;

    // --- the changes; true = done ---
    bool SetSchedule(uint32_t server, const WeekSchedule& schedule);
    bool DeleteJob(std::string_view job);
    bool Unassign(std::string_view job, uint32_t server);
    bool SetJobState(std::string_view job, uint16_t state);
    bool Reactivate(std::string_view job, uint32_t server);
    // New job order: the known ids in the order given, then the others as they stood.
    void Reorder(const std::vector<int32_t>& jobIds);

    // --- long logs on demand ---
    // Replaces the log of `job` by `lines` generated lines of the job-log grammar, stamped a
    // second apart up to now, and adds `growth` more at every JobLogFetched. False when there
    // is no such job.
    bool SetLongLog(std::string_view job, int64_t lines, int64_t growth);
    // Tells the farm that a client fetched the log of `job`.
    void JobLogFetched(std::string_view job);

  private:
    int FindJob(std::string_view name) const;
    int FindServer(uint32_t id) const;
    int FindJobById(int32_t id) const;
    bool InSchedule(const SimServer& server) const;
    void AddServer(const std::string& name, uint32_t id);
    void AddJob(const std::string& name, const std::string& submitter, int32_t first, int32_t last,
                int32_t nth, uint16_t state);
    void JobLine(SimJob& job, double when, const char* kind, const std::string& message);
    void GenerateJobLines(SimJob& job, int64_t count, double from, double step);
    void ServerLine(SimServer& server, double when, const char* kind, const std::string& message);
    // The ERR line of the job's log for a failure of server `s` (its state in the job already
    // set, 12 or 17) on `frame`, with a reason for that kind of failure.
    void FailureLine(SimJob& job, size_t s, int32_t frame, double when);
    void FinishFrame(size_t server, double when);
    void StartFrames(double when);
    void CompleteJob(SimJob& job, double when);
    // Moves the clock, and the calendar the schedules are read at once a second of farm time.
    void SetNow(double now);
    // The assignment states the farm works out (see Dynamic) depend on the server's presence,
    // schedule and frame under way, the job's state and the local hour. Each change of one of
    // them marks what it touches, and UpdateStates works out again only what was marked: of
    // one server in every job, of one job's servers, or of all of them when the hour turns.
    void MarkServer(size_t s);
    static void MarkJob(SimJob& job) { job.stale = true; }
    void UpdateStates();
    void UpdateState(SimJob& job, size_t s) const;
    double NextEvent() const;
    uint32_t Next() { return static_cast<uint32_t>(rng_()); }

    std::vector<SimServer> servers_;
    // server id to its first index: a scan of thousands of big records costs a schedule change
    // more than the change itself
    std::unordered_map<uint32_t, size_t> serverIndex_;
    std::vector<SimJob> jobs_;
    double now_ = 0;
    // the local calendar at now_, for the schedules: the second it was worked out for
    double calendarSecond_ = std::numeric_limits<double>::quiet_NaN();
    int localDay_ = 0;                 // 0 = Sunday
    int localHour_ = 0;                // 0 to 23
    bool allStale_ = true;             // every state, as at the start and when the hour turns
    std::vector<size_t> staleServers_; // the servers marked, each once
    int32_t nextJobId_ = 1;
    int jobsServiced_ = 0;
    std::mt19937 rng_;
    // Picks the failures' reasons and the frames of the failures a farm starts with: a stream of
    // its own, so the rest of the farm comes out of a seed as it always did.
    std::mt19937 reasons_;
};

// Calendar time of the farm's clock, in the local time zone.
SYSTEMTIME ToSystemTime(double seconds);

} // namespace sim
