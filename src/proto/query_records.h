/*
 * Gives the query replies as plain structs whose memory layout is the byte layout of the message.
 * The asserts after each struct stop the build when a size or a checked offset moves. SystemBlock
 * is shared: ManagerInfo holds it at offset 20 and ServerSystemInfo at 272, so a change to it
 * shifts or resizes both replies. Bytes without a known use stay as arrays that carry their offset
 * in their name.
 */
#pragma once
// Replies of the on-demand queries: a job's progress and per-server statistics, a server's
// weekly schedule, and the system information of a server machine or of the manager's.
// Layouts pinned like those of records.h; the same rules for untrusted text apply.

#include "proto/records.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kDaysPerWeek = 7;
inline constexpr int kHoursPerDay = 24;

// Hour states of a schedule.
inline constexpr uint8_t kHourNeither = 0;
inline constexpr uint8_t kHourAllowed = 1;
inline constexpr uint8_t kHourDisallowed = 2;

// Rendering priorities.
inline constexpr int32_t kPriorityHigh = 0;
inline constexpr int32_t kPriorityLow = 1;
inline constexpr int32_t kPriorityStop = 2;

struct WeekSchedule {
    // One byte an hour, the day as the first index: hours[1][13] is Monday 13:00, at byte 1 * 24 +
    // 13 = 37. The 7 * 24 = 168 bytes end on a multiple of 4, so attendedPriority follows without
    // padding.
    uint8_t hours[kDaysPerWeek][kHoursPerDay]; // Sunday first, 0:00 to 23:00
    int32_t attendedPriority;
    int32_t unattendedPriority;
};
static_assert(sizeof(WeekSchedule) == 176);
// The size alone would not notice two fields of equal size changing places; the offsets do.
static_assert(offsetof(WeekSchedule, attendedPriority) == 168);
static_assert(offsetof(WeekSchedule, unattendedPriority) == 172);

struct JobProgress {
    uint8_t reserved0[4];
    int32_t framesProcessed;
    uint8_t reserved8[4];
    // Takes bytes 12 to 27, which is why the array after it begins at 28.
    SYSTEMTIME progressTime; // year 0 = none
    uint8_t reserved28[64];
};
static_assert(sizeof(JobProgress) == 92);
static_assert(offsetof(JobProgress, framesProcessed) == 4);
static_assert(offsetof(JobProgress, progressTime) == 12);

struct ServerJobStats {
    uint32_t serverId;
    // Fills the gap before the double, which belongs at offset 8; reserved20 likewise fills the
    // end up to 24, a multiple of 8, so records in an array lie 24 bytes apart.
    uint8_t reserved4[4];
    double renderSeconds; // total render time of this server on this job
    // A mean time per frame needs a check for 0 before renderSeconds is divided by this.
    int32_t frames;       // 0 = no statistics
    uint8_t reserved20[4];
};
static_assert(sizeof(ServerJobStats) == 24);
static_assert(offsetof(ServerJobStats, renderSeconds) == 8);
static_assert(offsetof(ServerJobStats, frames) == 16);

// One machine: its memory, processors, operating system, user and TEMP directory, laid out
// as the manager's own machine reports them.
struct SystemBlock {
    uint8_t memoryStatus0[8];
    uint32_t totalPhysical;
    uint32_t availablePhysical;
    uint32_t totalPageFile;
    uint32_t availablePageFile;
    uint32_t totalVirtual;
    uint32_t availableVirtual;
    uint16_t processorArchitecture; // 32
    // The filler lengths lead to the next named field: 34 + 18 = 52 here, then 56 + 8 = 64, 66 + 2
    // = 68 and 68 + 4 = 72.
    uint8_t systemInfo34[18];
    uint32_t processorCount; // 52
    uint8_t systemInfo56[8];
    uint16_t processorLevel; // 64
    uint8_t systemInfo66[2];
    uint8_t osVersion68[4];
    uint32_t majorVersion; // 72
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    char osExtra[128];               // 88
    // May arrive without a NUL, as may tempDirectory. The array form of FieldText takes the bound
    // of 260 from the type.
    char userName[kNameLength];      // 216
    char tempDirectory[kNameLength]; // 476
};
static_assert(sizeof(SystemBlock) == 736);
static_assert(offsetof(SystemBlock, totalPhysical) == 8);
static_assert(offsetof(SystemBlock, availablePhysical) == 12);
static_assert(offsetof(SystemBlock, totalPageFile) == 16);
static_assert(offsetof(SystemBlock, availablePageFile) == 20);
static_assert(offsetof(SystemBlock, totalVirtual) == 24);
static_assert(offsetof(SystemBlock, availableVirtual) == 28);
static_assert(offsetof(SystemBlock, processorArchitecture) == 32);
static_assert(offsetof(SystemBlock, processorCount) == 52);
static_assert(offsetof(SystemBlock, processorLevel) == 64);
static_assert(offsetof(SystemBlock, majorVersion) == 72);
static_assert(offsetof(SystemBlock, minorVersion) == 76);
static_assert(offsetof(SystemBlock, buildNumber) == 80);
static_assert(offsetof(SystemBlock, platformId) == 84);
static_assert(offsetof(SystemBlock, osExtra) == 88);
static_assert(offsetof(SystemBlock, userName) == 216);
static_assert(offsetof(SystemBlock, tempDirectory) == 476);

struct ManagerInfo {
    int32_t versionTimes100;
    SYSTEMTIME bootTime;
    // 20 + 736 = 756 is where the six 4-byte counters begin, and they end at 780.
    SystemBlock system;
    int32_t servers;
    int32_t jobs;
    int32_t jobsServiced;
    uint32_t tcpRequests;
    uint32_t udpRequests;
    uint32_t badUdpPackets;
};
static_assert(sizeof(ManagerInfo) == 780);
static_assert(offsetof(ManagerInfo, bootTime) == 4);
static_assert(offsetof(ManagerInfo, system) == 20);
static_assert(offsetof(ManagerInfo, servers) == 756);
static_assert(offsetof(ManagerInfo, jobs) == 760);
static_assert(offsetof(ManagerInfo, jobsServiced) == 764);
static_assert(offsetof(ManagerInfo, tcpRequests) == 768);
static_assert(offsetof(ManagerInfo, udpRequests) == 772);
static_assert(offsetof(ManagerInfo, badUdpPackets) == 776);

struct ServerSystemInfo {
    uint8_t reserved0[272];
    SystemBlock system;
};
static_assert(sizeof(ServerSystemInfo) == 1008);
static_assert(offsetof(ServerSystemInfo, system) == 272);
// SystemBlock's own asserts fix offsets within the block; these two fix them within the whole
// reply, 272 + 216 and 272 + 476.
static_assert(offsetof(ServerSystemInfo, system) + offsetof(SystemBlock, userName) == 488);
static_assert(offsetof(ServerSystemInfo, system) + offsetof(SystemBlock, tempDirectory) == 748);
