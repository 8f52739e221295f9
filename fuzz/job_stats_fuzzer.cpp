// The input is the manager's GSTA reply: a count, then that many per-server statistics. The
// statistics tab fills its rows from what arrived, with the servers alpha (1), Beta (2) and
// gamma (3) in the model.

#include "details/tab_fills.h"
#include "session_under_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionUnderTest s;
    if (!s.ConnectForQuery({data, size})) {
        return 0;
    }
    const std::vector<ServerJobStats> stats = s.session.GetJobServerStats("shot");
    // more records than the reply carried would be memory the manager never wrote
    if (!stats.empty() && stats.size() * sizeof(ServerJobStats) + 4 > size) {
        __builtin_trap();
    }
    if (!s.session.SessionExists()) {
        return 0;
    }
    ServerStatisticsRows(stats, s.model);
    return 0;
}
