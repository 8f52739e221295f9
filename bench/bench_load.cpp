// LoadQueue for a farm of 1,000 jobs by 500 servers against a loopback peer, measured against
// receiving the very same bytes in large reads into one buffer. The ratio is what the record-
// at-a-time protocol and the model cost on top of moving the bytes.
//
// Then 30,000 servers and six jobs that each list one server: a job listing an id the server
// table does not have must load as fast as one listing a known id (that case once took the
// entry-by-entry walk, quadratic in the servers).
//
// Then a farm of 5,000 jobs by 200 servers, a million entries, loaded again and again as a
// refresh does, each load changing some states against the one before: LoadQueue against the
// raw receive, and the comparison with the previous load alone (the same work, run over the
// loaded model; an upper bound) against LoadQueue.

#include "net/manager_session.h"
#include "net/queue_memory.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/quiet_window.h"
#include "support/script_peer.h"
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// A session connected to the loopback peer, the benchmark's client: the handshake only, the
// loads are the benchmark's own. The quiet window shows what went wrong, should anything.
struct LoopbackClient {
    QueueModel model;
    QuietWindow window;
    ManagerSession session{model};
    ConnectionFlow flow{session, window};
    explicit LoopbackClient(uint16_t port) {
        window.printMessages = true;
        session.SetManagerPort(port);
        session.Connect("127.0.0.1");
    }
};

constexpr int kServers = 500;
constexpr int kJobs = 1000;
constexpr int kRounds = 5;

// Returns the ratio of LoadQueue to the raw receive of the same bytes.
double Measure(bool scrambled) {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(kServers, kJobs, scrambled, servers, jobs);
    const Bytes list = ListReply(servers);
    const Bytes ljob = LjobReply(jobs);

    ScriptPeer peer;
    ScriptHandshake(peer);
    for (int i = 0; i < 2 * kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
    }
    peer.Start();

    LoopbackClient client(peer.Port());
    if (!client.session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the loopback peer\n");
        return -1;
    }
    ManagerSession& session = client.session;
    QueueModel& model = client.model;
    QuietWindow& window = client.window;

    std::vector<double> load, raw;
    std::vector<uint8_t> sink(std::max(list.size(), ljob.size()));
    const auto listReq = BuildLIST();
    const auto ljobReq = BuildLJOB();
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        int ok = session.LoadQueue(window);
        auto t1 = std::chrono::steady_clock::now();
        if (ok != 1 || model.JobCount() != kJobs || model.Job(0).entries.size() != kServers) {
            std::fprintf(stderr, "load failed\n");
            return -1;
        }
        load.push_back(Seconds(t1 - t0));

        t0 = std::chrono::steady_clock::now();
        bool got = session.Send(listReq.data(), 4) &&
                   session.Receive(sink.data(), static_cast<int>(list.size()), 20.0f) &&
                   session.Send(ljobReq.data(), 4) &&
                   session.Receive(sink.data(), static_cast<int>(ljob.size()), 20.0f);
        t1 = std::chrono::steady_clock::now();
        if (!got) {
            std::fprintf(stderr, "raw receive failed\n");
            return -1;
        }
        raw.push_back(Seconds(t1 - t0));
    }
    session.CloseSession();
    peer.Finish();

    const double l = Median(load);
    const double r = Median(raw);
    std::printf("%s: %d jobs x %d servers, %.1f MB: LoadQueue %.2f ms, raw receive %.2f ms\n",
                scrambled ? "scrambled" : "sorted", kJobs, kServers,
                static_cast<double>(list.size() + ljob.size()) / 1e6, l * 1e3, r * 1e3);
    return l / r;
}

constexpr int kWideServers = 30000;
constexpr int kWideJobs = 6;

// Returns the ratio of loading jobs that list one unknown id to loading jobs that list one
// known id, over the same server table.
double MeasureUnknownIds() {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> none;
    MakeFarm(kWideServers, 0, false, servers, none);
    const uint32_t unknownId = 0x0B000001u; // beyond the farm's 10.0.0.x ids
    std::vector<FarmJob> known, unknown;
    for (int j = 0; j < kWideJobs; ++j) {
        const JobRecord record = MakeJob("job" + std::to_string(j), 1, j + 1);
        known.push_back(
            {record, {{servers[static_cast<size_t>(j) * 977].id, kAssignedActive, 0, 0}}});
        unknown.push_back(
            {record, {{unknownId + static_cast<uint32_t>(j), kAssignedActive, 0, 0}}});
    }
    const Bytes list = ListReply(servers);
    const Bytes knownJobs = LjobReply(known);
    const Bytes unknownJobs = LjobReply(unknown);

    ScriptPeer peer;
    ScriptHandshake(peer);
    for (int i = 0; i < kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(knownJobs);
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(unknownJobs);
    }
    peer.Start();

    LoopbackClient client(peer.Port());
    if (!client.session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the loopback peer\n");
        return -1;
    }
    ManagerSession& session = client.session;
    QueueModel& model = client.model;
    QuietWindow& window = client.window;
    std::vector<double> knownLoad, unknownLoad;
    for (int i = 0; i < kRounds; ++i) {
        for (bool listsUnknown : {false, true}) {
            const auto t0 = std::chrono::steady_clock::now();
            const int ok = session.LoadQueue(window);
            const auto t1 = std::chrono::steady_clock::now();
            const size_t expected = kWideServers + (listsUnknown ? 1 : 0);
            if (ok != 1 || model.JobCount() != kWideJobs ||
                model.Job(kWideJobs - 1).entries.size() != expected) {
                std::fprintf(stderr, "load failed\n");
                return -1;
            }
            (listsUnknown ? unknownLoad : knownLoad).push_back(Seconds(t1 - t0));
        }
    }
    session.CloseSession();
    peer.Finish();
    const double k = Median(knownLoad);
    const double u = Median(unknownLoad);
    std::printf("%d servers, %d jobs listing one server each: known id %.2f ms, unknown id %.2f "
                "ms\n",
                kWideServers, kWideJobs, k * 1e3, u * 1e3);
    return u / k;
}

constexpr int kBigServers = 200;
constexpr int kBigJobs = 5000;

// A model holding the farm as a load leaves it.
void Fill(QueueModel& model, const std::vector<ServerRecord>& servers,
          const std::vector<FarmJob>& jobs) {
    model.BeginLoad();
    for (const ServerRecord& s : servers) {
        model.AppendServer(s);
    }
    model.ReserveJobs(jobs.size());
    for (const FarmJob& j : jobs) {
        model.AddLoadedEntries(model.AppendJob(j.record), j.entries);
    }
    model.EndLoad(true);
}

// What the comparison costs without the load. A load notes each job just after writing its
// entries, so here each job's entries are first copied (what the load writes, in the cache
// again) and then noted against the memory of the other farm; the time of the copies alone
// is taken off. The copies stream the whole farm in from memory alongside, which a load's
// comparison does not have to share its cache with: the figure is an upper bound.
struct CompareTimer {
    QueueMemory memory;
    std::vector<JobServer> written;
    std::vector<uint32_t> order;
    size_t changed = 0;

    double Time(const QueueModel& model, bool note) {
        order.clear();
        for (const JobServer& e : model.Job(0).entries) {
            order.push_back(e.serverId); // every job of the farm takes this order
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (note) {
            memory.BeginLoad();
            memory.SetEntryOrder(order);
        }
        for (const JobEntry& job : model.Jobs()) {
            written.assign(job.entries.begin(), job.entries.end());
            if (note) {
                memory.Note(FieldText(job.record.name), job.record.state, written);
            }
        }
        if (note) {
            changed = memory.EndLoad().entryStates.size();
        }
        return Seconds(std::chrono::steady_clock::now() - t0);
    }
};

// Returns {LoadQueue / raw receive, comparison alone / LoadQueue}.
std::pair<double, double> MeasureRefreshes() {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(kBigServers, kBigJobs, true, servers, jobs);
    // the next refresh: one job in 50 with a tenth of its servers in another state, one job in
    // 100 complete
    std::vector<FarmJob> next = jobs;
    for (size_t j = 0; j < next.size(); ++j) {
        if (j % 50 == 0) {
            for (size_t e = 0; e < next[j].entries.size(); e += 10) {
                next[j].entries[e].state = kAssignedIdle + (next[j].entries[e].state + 1) % 8;
            }
        }
        if (j % 100 == 0) {
            next[j].record.state = kJobComplete;
        }
    }
    const Bytes list = ListReply(servers);
    const Bytes ljob = LjobReply(jobs);
    const Bytes ljobNext = LjobReply(next);

    ScriptPeer peer;
    ScriptHandshake(peer);
    for (int i = 0; i < 1 + 2 * kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(i % 2 == 0 ? ljob : ljobNext);
    }
    for (int i = 0; i < kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
    }
    peer.Start();

    LoopbackClient client(peer.Port());
    if (!client.session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the loopback peer\n");
        return {-1, -1};
    }
    ManagerSession& session = client.session;
    QueueModel& model = client.model;
    QuietWindow& window = client.window;
    if (session.LoadQueue(window) != 1) { // the first, compared with nothing
        std::fprintf(stderr, "load failed\n");
        return {-1, -1};
    }
    std::vector<double> load, raw;
    for (int i = 0; i < 2 * kRounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const int ok = session.LoadQueue(window);
        load.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (ok != 1 || model.JobCount() != kBigJobs || model.Job(0).entries.size() != kBigServers) {
            std::fprintf(stderr, "load failed\n");
            return {-1, -1};
        }
    }
    const double remembered = static_cast<double>(model.Memory().MemoryBytes()) /
                              (static_cast<double>(kBigJobs) * kBigServers);
    std::vector<uint8_t> sink(std::max(list.size(), ljob.size()));
    const auto listReq = BuildLIST();
    const auto ljobReq = BuildLJOB();
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool got = session.Send(listReq.data(), 4) &&
                         session.Receive(sink.data(), static_cast<int>(list.size()), 20.0f) &&
                         session.Send(ljobReq.data(), 4) &&
                         session.Receive(sink.data(), static_cast<int>(ljob.size()), 20.0f);
        raw.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (!got) {
            std::fprintf(stderr, "raw receive failed\n");
            return {-1, -1};
        }
    }
    session.CloseSession();
    peer.Finish();

    QueueModel one;
    QueueModel other;
    Fill(one, servers, jobs);
    Fill(other, servers, next);
    CompareTimer timer;
    timer.Time(one, true);
    std::vector<double> compare;
    for (int i = 0; i < kRounds; ++i) {
        for (const QueueModel* m : {&other, &one}) {
            const double copies = timer.Time(*m, false);
            compare.push_back(timer.Time(*m, true) - copies);
        }
    }
    const size_t changed = timer.changed;
    const double l = Median(load);
    const double r = Median(raw);
    const double c = Median(compare);
    std::printf("refreshes: %d jobs x %d servers, %.1f MB, %zu entries changed each: LoadQueue "
                "%.2f ms, raw receive %.2f ms, the comparison alone %.2f ms, remembered %.2f "
                "bytes an entry\n",
                kBigJobs, kBigServers, static_cast<double>(list.size() + ljob.size()) / 1e6,
                changed, l * 1e3, r * 1e3, c * 1e3, remembered);
    return {l / r, c / l};
}

} // namespace

int main() {
    const double scrambled = Measure(true);
    const double sorted = Measure(false);
    const double unknownIds = MeasureUnknownIds();
    const auto [refresh, diff] = MeasureRefreshes();
    std::printf("ratio scrambled: %.2f\n", scrambled);
    std::printf("ratio sorted: %.2f\n", sorted);
    std::printf("ratio unknown id/known id: %.2f\n", unknownIds);
    std::printf("ratio refresh: %.2f\n", refresh);
    std::printf("ratio load diff/load: %.2f\n", diff);
    return scrambled > 0 && sorted > 0 && unknownIds > 0 && refresh > 0 && diff > 0 ? 0 : 1;
}
