// The input is the manager's GMGR reply; the manager's status and configuration tabs fill
// their rows from it, the boot time in the user's long date and time format.

#include "details/system_time_format.h"
#include "details/tab_fills.h"
#include "session_under_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionUnderTest s;
    if (!s.ConnectForQuery({data, size})) {
        return 0;
    }
    ManagerInfo info{};
    const int ok = s.session.GetManagerInfo(info);
    if (s.session.SessionExists() && ok != 0) {
        ManagerStatusRows(info, FormatSystemTime);
        ManagerConfigurationRows(info);
    }
    return 0;
}
