// The on-demand queries of ManagerSession: one request, one reply, time-out 5 each.

#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// More statistics than servers a farm could have: the stream is taken as broken.
constexpr int32_t kMaxStats = 1'000'000;
// Statistics are received in slices, so memory follows what arrives, not what is announced.
constexpr int32_t kStatsSlice = 4096;
} // namespace

template <size_t N>
static bool Ask(ManagerSession& s, const std::array<uint8_t, N>& request) {
    return s.Send(request.data(), static_cast<int>(N), kExchangeTimeout);
}

int ManagerSession::GetJobProgress(std::string_view job, JobProgress& out) {
    if (Ask(*this, BuildGPRG(job)) && Receive(&out, sizeof out, kExchangeTimeout)) {
        return 1;
    }
    std::memset(&out, 0, sizeof out);
    return 0;
}

std::vector<ServerJobStats> ManagerSession::GetJobServerStats(std::string_view job) {
    std::vector<ServerJobStats> stats;
    int32_t count = 0;
    if (!Ask(*this, BuildGSTA(job)) || !ReceiveCount(count, kMaxStats, "number of statistics")) {
        return stats;
    }
    // The records are one reply with one time-out, however many slices they come in: a peer
    // that trickles them must not hold the caller a time-out per slice. The transport scales
    // its time-outs in tests, so the time spent is scaled back to compare with the budget.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (int32_t done = 0; done < count;) {
        const int32_t n = std::min(kStatsSlice, count - done);
        const size_t at = stats.size();
        stats.resize(at + static_cast<size_t>(n));
        const double spent =
            std::chrono::duration<double>(Clock::now() - start).count() / zedoz::TimeoutScale();
        const float left = std::max(0.0f, kExchangeTimeout - static_cast<float>(spent));
        if (!Receive(stats.data() + at, n * static_cast<int>(sizeof(ServerJobStats)), left)) {
            // what arrived before the failure is kept; the rest reads as "no statistics"
            stats.resize(at);
            break;
        }
        done += n;
    }
    return stats;
}

int ManagerSession::GetWeekSchedule(uint32_t server, WeekSchedule& out) {
    if (Ask(*this, BuildGWKS(server)) && Receive(&out, sizeof out, kExchangeTimeout)) {
        return 1;
    }
    std::memset(&out, 0, sizeof out);
    return 0;
}

int32_t ManagerSession::SetWeekSchedule(uint32_t server, const WeekSchedule& schedule) {
    int32_t answer = 0;
    if (Ask(*this, BuildSWKS(server, schedule)) &&
        Receive(&answer, sizeof answer, kExchangeTimeout)) {
        return answer;
    }
    return 0;
}

int32_t ManagerSession::SetWeekScheduleByName(std::string_view server,
                                              const WeekSchedule& schedule) {
    const int index = model_.FindServerByName(server);
    if (index < 0) {
        return 0;
    }
    return SetWeekSchedule(model_.Servers()[static_cast<size_t>(index)].id, schedule);
}

int ManagerSession::GetServerSystemInfo(uint32_t server, ServerSystemInfo& out) {
    return Ask(*this, BuildGREG(server)) && Receive(&out, sizeof out, kExchangeTimeout) ? 1 : 0;
}

int ManagerSession::GetManagerInfo(ManagerInfo& out) {
    return Ask(*this, BuildGMGR()) && Receive(&out, sizeof out, kExchangeTimeout) ? 1 : 0;
}
