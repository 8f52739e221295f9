// The input is the manager's GREG reply, a server machine's system information; the server's
// system tab fills its rows from it.

#include "details/tab_fills.h"
#include "session_under_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionUnderTest s;
    if (!s.ConnectForQuery({data, size})) {
        return 0;
    }
    ServerSystemInfo info{};
    const int ok = s.session.GetServerSystemInfo(3, info);
    if (s.session.SessionExists() && ok != 0) {
        SystemRows(info.system, std::nullopt);
    }
    return 0;
}
