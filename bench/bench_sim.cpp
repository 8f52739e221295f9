// What a schedule change costs the simulator on a big farm: SWKS round trips against GMGR round
// trips (the plainest answer the manager gives) from one client in the same run, on 5,000
// servers by 200 jobs. Apply To sends one SWKS per chosen server, so its time is this cost
// times the number of servers. Each SWKS flips its server between every hour allowed and every
// hour disallowed, so each one changes the server's state in every active job it works on.
// The farm is frozen (--speed 0), so what is timed is the requests and nothing the farm does
// by itself; a farm at work is timed as well, for the cost its running adds to every request.

#include "platform/zedoz/zedoz.h"
#include "proto/query_records.h"
#include "proto/requests.h"
#include "support/sim_process.h"

#include "timing.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kServers = 5000;
constexpr int kJobs = 200;
constexpr int kRequests = 400; // of each kind in a round
constexpr int kRounds = 7;

// One read-write client: the first to connect is granted it.
class Client {
  public:
    Client() : comm_(zedozCreate(1)) {
        ResetConnectionInfo(info_);
        SetFieldText(info_.host, "127.0.0.1");
        comm_->Initialize(0);
    }
    ~Client() {
        comm_->Disconnect(&info_);
        zedozDestroy(comm_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Open(uint16_t port) {
        info_.port = port;
        int32_t greeting = 0;
        int32_t readOnly = 1;
        const auto qmgr = BuildQMGR();
        return comm_->Connect(&info_) == 0 && Receive(&greeting, 4) && greeting == 1 &&
               Send(qmgr.data(), qmgr.size()) && Receive(&readOnly, 4) && readOnly == 0;
    }
    bool Send(const void* bytes, size_t n) {
        return comm_->Send(&info_, bytes, static_cast<int>(n), 10.0f) == 0;
    }
    bool Receive(void* to, size_t n) {
        return comm_->Receive(&info_, to, static_cast<int>(n), 60.0f) == 0;
    }

  private:
    TCPcomm* comm_;
    ConnectionInfo info_{};
};

struct Costs {
    double swks = 0; // seconds per request, median of the rounds
    double gmgr = 0;
};

// The two kinds of round trip against a simulator started with `speed`; false on any failure.
bool Measure(const char* speed, Costs& out) {
    SimProcess sim({"--servers", std::to_string(kServers), "--jobs", std::to_string(kJobs),
                    "--seed", "7", "--speed", speed});
    Client client;
    if (!sim.Running() || !client.Open(sim.Port())) {
        std::fprintf(stderr, "the simulator did not start or did not grant read-write access\n");
        return false;
    }
    WeekSchedule allowed{};
    std::memset(allowed.hours, kHourAllowed, sizeof allowed.hours);
    WeekSchedule disallowed{};
    std::memset(disallowed.hours, kHourDisallowed, sizeof disallowed.hours);
    const auto gmgr = BuildGMGR();
    // seconds per request of `requests` made by f, which says whether they all succeeded
    bool ok = true;
    auto perRequest = [&](auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        ok = ok && f();
        return Seconds(std::chrono::steady_clock::now() - t0) / kRequests;
    };
    std::vector<double> swksRounds, gmgrRounds;
    uint32_t next = 0; // the server the next SWKS goes to, by index
    for (int round = 0; ok && round < kRounds; ++round) {
        swksRounds.push_back(perRequest([&] {
            for (int i = 0; i < kRequests; ++i, ++next) {
                const bool off = (next / kServers) % 2 == 0;
                const auto swks =
                    BuildSWKS(0x0A000001u + next % kServers, off ? disallowed : allowed);
                int32_t done = 0;
                if (!client.Send(swks.data(), swks.size()) || !client.Receive(&done, 4) ||
                    done != 1) {
                    return false;
                }
            }
            return true;
        }));
        gmgrRounds.push_back(perRequest([&] {
            for (int i = 0; i < kRequests; ++i) {
                ManagerInfo info{};
                if (!client.Send(gmgr.data(), gmgr.size()) || !client.Receive(&info, sizeof info) ||
                    info.servers != kServers) {
                    return false;
                }
            }
            return true;
        }));
    }
    if (!ok) {
        std::fprintf(stderr, "a request failed: %s\n", sim.Errors().c_str());
        return false;
    }
    out.swks = Median(swksRounds);
    out.gmgr = Median(gmgrRounds);
    return true;
}

} // namespace

int main() {
    Costs frozen, running;
    if (!Measure("0", frozen) || !Measure("1", running)) {
        return 1;
    }
    std::printf("%d servers x %d jobs, per round trip: frozen farm SWKS %.1f us, GMGR %.1f us; "
                "farm at work SWKS %.1f us, GMGR %.1f us\n",
                kServers, kJobs, frozen.swks * 1e6, frozen.gmgr * 1e6, running.swks * 1e6,
                running.gmgr * 1e6);
    std::printf("ratio sim swks/gmgr: %.2f\n", frozen.swks / frozen.gmgr);
    std::printf("ratio sim swks/gmgr at work: %.2f\n", running.swks / running.gmgr);
    return 0;
}
