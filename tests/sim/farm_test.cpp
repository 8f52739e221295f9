// The simulator's farm on its own: the assignment states it works out by itself. A change
// works out again only the states it can touch (a schedule those of its server, a job's state
// those of its servers, the turning hour all of them), so these tests hold every state to the
// rule after every kind of change.

#include "sim/farm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using sim::Farm;

// Seconds since the epoch of a local date and time.
double LocalSeconds(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

WeekSchedule EveryHour(uint8_t state) {
    WeekSchedule w{};
    std::memset(w.hours, state, sizeof w.hours);
    return w;
}

bool WorkedOut(int32_t state) {
    return state == kAssignedIdle || state == kAssignedActive || state == kAssignedNotPresent ||
           state == kAssignedOutOfSchedule || state == kAssignedOtherJob;
}

// The rule the manager documents for the states it works out, read from the farm as it stands.
int32_t RuleState(const Farm& farm, const sim::SimJob& job, const sim::SimServer& server) {
    const std::time_t t = static_cast<std::time_t>(std::floor(farm.Now()));
    std::tm local{};
    localtime_r(&t, &local);
    if (!server.present) {
        return kAssignedNotPresent;
    }
    if (job.record.state != kJobActive) {
        return kAssignedIdle;
    }
    if (server.schedule.hours[local.tm_wday][local.tm_hour] == kHourDisallowed) {
        return kAssignedOutOfSchedule;
    }
    if (server.busyJob == job.record.jobId) {
        return kAssignedActive;
    }
    return server.busyJob != 0 ? kAssignedOtherJob : kAssignedIdle;
}

std::vector<std::vector<int32_t>> States(const Farm& farm) {
    std::vector<std::vector<int32_t>> states;
    for (const auto& job : farm.Jobs()) {
        states.push_back(job.states);
    }
    return states;
}

size_t ServerNamed(const Farm& farm, const std::string& name) {
    for (size_t s = 0; s < farm.Servers().size(); ++s) {
        if (FieldText(farm.Servers()[s].record.name) == name) {
            return s;
        }
    }
    return farm.Servers().size();
}

TEST(Farm, AScheduleChangeMovesOnlyItsServersStates) {
    const double wednesday = LocalSeconds(2024, 1, 10, 10, 30);
    Farm farm = Farm::Demo(wednesday);
    const size_t echo = ServerNamed(farm, "Echo");
    ASSERT_LT(echo, farm.Servers().size());
    const uint32_t id = farm.Servers()[echo].record.id;
    const auto before = States(farm);

    ASSERT_TRUE(farm.SetSchedule(id, EveryHour(kHourDisallowed)));
    const auto off = States(farm);
    int changed = 0;
    for (size_t j = 0; j < off.size(); ++j) {
        const bool active = farm.Jobs()[j].record.state == kJobActive;
        for (size_t s = 0; s < off[j].size(); ++s) {
            const bool moves = s == echo && active && WorkedOut(before[j][s]);
            EXPECT_EQ(off[j][s], moves ? kAssignedOutOfSchedule : before[j][s]) << j << " " << s;
            changed += moves ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 4); // the active jobs Echo works on (it is excluded from Logo_Spin)

    ASSERT_TRUE(farm.SetSchedule(id, EveryHour(kHourAllowed)));
    EXPECT_EQ(States(farm), before);

    // a schedule that stops at eleven on Wednesdays takes effect when the farm's clock gets there
    WeekSchedule untilEleven = EveryHour(kHourAllowed);
    untilEleven.hours[3][11] = kHourDisallowed;
    ASSERT_TRUE(farm.SetSchedule(id, untilEleven));
    EXPECT_EQ(States(farm), before);
    farm.AdvanceTo(LocalSeconds(2024, 1, 10, 11, 0) + 1);
    for (const auto& job : farm.Jobs()) {
        const int32_t state = job.states[echo];
        if (job.record.state == kJobActive && WorkedOut(state)) {
            EXPECT_EQ(state, kAssignedOutOfSchedule) << FieldText(job.record.name);
        }
    }
}

// Every kind of change, in a random order and with time going by across hours and days: after
// each one every state the farm works out is the one the rule gives.
TEST(Farm, StatesFollowTheRuleAfterEveryKindOfChange) {
    const double start = LocalSeconds(2024, 3, 9, 22, 59); // Saturday: hours and days turn soon
    Farm farm = Farm::Generate(60, 20, 5, start);
    std::mt19937 rng(3);
    auto pick = [&rng] { return static_cast<uint32_t>(rng()); };
    double now = start;
    for (int step = 0; step < 3000; ++step) {
        const auto& servers = farm.Servers();
        const auto& jobs = farm.Jobs();
        const uint32_t server = servers[pick() % servers.size()].record.id;
        const std::string job =
            jobs.empty() ? std::string()
                         : std::string(FieldText(jobs[pick() % jobs.size()].record.name));
        // mostly a few seconds go by, so that what a change leaves wrong is seen before the
        // farm's own changes would mend it
        const uint32_t kind = pick() % 20;
        switch (kind) {
        case 0:
            now += 600.0 + static_cast<double>(pick() % 3600);
            farm.AdvanceTo(now);
            break;
        case 1: {
            WeekSchedule w = EveryHour(kHourAllowed);
            for (auto& day : w.hours) {
                for (auto& hour : day) {
                    hour = pick() % 3 == 0 ? kHourDisallowed : kHourAllowed;
                }
            }
            farm.SetSchedule(server, w);
            break;
        }
        case 2:
            farm.SetJobState(job, pick() % 2 == 0 ? kJobActive : kJobInactive);
            break;
        case 3:
            farm.Reactivate(job, server);
            break;
        case 4:
            farm.Unassign(job, server);
            break;
        case 5:
            if (pick() % 10 == 0) {
                farm.DeleteJob(job);
            }
            break;
        case 6:
            farm.Reorder({jobs.empty() ? 0 : jobs[pick() % jobs.size()].record.jobId});
            break;
        default:
            now += static_cast<double>(pick() % 300) / 10.0;
            farm.AdvanceTo(now);
            break;
        }
        for (const auto& j : farm.Jobs()) {
            for (size_t s = 0; s < farm.Servers().size(); ++s) {
                if (WorkedOut(j.states[s])) {
                    ASSERT_EQ(j.states[s], RuleState(farm, j, farm.Servers()[s]))
                        << "after step " << step << " (change " << kind << "), job "
                        << FieldText(j.record.name) << ", server " << s;
                }
            }
        }
    }
}

} // namespace
