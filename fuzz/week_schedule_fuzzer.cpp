// The input is what the manager answers the server properties editor: the GWKS reply (a week
// schedule), then the int32 answer to the SWKS that OK sends. The editor's grid takes the
// schedule, is drawn and sends back what it holds.

#include "control/schedule_grid.h"
#include "session_under_test.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionUnderTest s;
    if (!s.ConnectForQuery({data, size})) {
        return 0;
    }
    WeekSchedule schedule;
    const int ok = s.session.GetWeekSchedule(2, schedule);
    if (!s.session.SessionExists()) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&schedule);
    if (ok == 0 && !std::all_of(bytes, bytes + sizeof schedule, [](uint8_t b) { return b == 0; })) {
        __builtin_trap(); // a failed query hands back zeros
    }
    ScheduleGrid grid;
    grid.Load(schedule);
    grid.SetGeometry(400, 200, 10, 10);
    for (int day = 0; day < kDaysPerWeek; ++day) {
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            grid.CellColour(day, hour);
            grid.CellBar(day, hour);
        }
    }
    const WeekSchedule result = grid.Result();
    // what was never marked goes back as it came
    if (std::memcmp(result.hours, schedule.hours, sizeof result.hours) != 0) {
        __builtin_trap();
    }
    s.session.SetWeekSchedule(2, result);
    return 0;
}
