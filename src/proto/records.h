#pragma once
// The fixed-size records the manager sends for the queue. They are read straight off the wire
// (little-endian, natural alignment, no padding the peer does not also send), so every named
// offset is pinned by a static_assert: a layout change here is a protocol change.
//
// Everything in these records comes from a remote peer. Text fields are not trusted to be
// NUL-terminated and offsets into the text area are not trusted to stay inside it: read them
// only through the helpers at the bottom of this file.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "records are copied from the wire as they stand; a big-endian host needs byte swaps");

// Sent in QMGR and found as the tag at the start of every ServerRecord and JobRecord.
inline constexpr int32_t kProtocolVersion = 250;

// Where a manager listens unless the settings say otherwise.
inline constexpr uint16_t kDefaultManagerPort = 1710;

// The eight 16-bit fields of a calendar time as the manager's machine keeps them.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

inline constexpr size_t kNameLength = 260;

struct ServerRecord {
    int32_t tag; // kProtocolVersion
    char name[kNameLength];
    uint32_t id; // the server's IPv4 address in host byte order
    uint8_t reserved268[4];
};
static_assert(sizeof(ServerRecord) == 272);
static_assert(offsetof(ServerRecord, name) == 4);
static_assert(offsetof(ServerRecord, id) == 264);

// Job states.
inline constexpr uint16_t kJobComplete = 256;
inline constexpr uint16_t kJobActive = 257;
inline constexpr uint16_t kJobInactive = 258;

// Job flags.
inline constexpr uint8_t kJobFlagRenderSceneOutput = 2;
inline constexpr uint8_t kJobFlagActivation = 4;

inline constexpr size_t kJobTextAreaSize = 1024;

struct JobRecord {
    int32_t tag; // kProtocolVersion
    char name[kNameLength];
    uint16_t state;
    uint8_t reserved266[2];
    uint8_t flags;
    uint8_t reserved269[3];
    int32_t firstFrame;
    int32_t lastFrame;
    int32_t everyNth; // readers treat values below 1 as 1
    uint8_t reserved284[4];
    int32_t serverCount; // JobServerEntry records that follow this one in LJOB
    uint8_t reserved292[64];
    SYSTEMTIME submitted;
    SYSTEMTIME started;  // year 0 = not started
    SYSTEMTIME finished; // meaningful only when state is kJobComplete
    int32_t width;
    int32_t height;
    float pixelAspect;
    int32_t gammaCorrection; // non-zero = on
    float inputGamma;
    float outputGamma;
    int32_t objects;
    int32_t faces;
    int32_t lights;
    uint32_t renderOptions;
    int32_t jobId;
    int32_t submitterOffset; // into textArea
    int32_t outputsOffset;   // into textArea
    char textArea[kJobTextAreaSize];
};
static_assert(sizeof(JobRecord) == 1480);
static_assert(offsetof(JobRecord, name) == 4);
static_assert(offsetof(JobRecord, state) == 264);
static_assert(offsetof(JobRecord, flags) == 268);
static_assert(offsetof(JobRecord, firstFrame) == 272);
static_assert(offsetof(JobRecord, lastFrame) == 276);
static_assert(offsetof(JobRecord, everyNth) == 280);
static_assert(offsetof(JobRecord, serverCount) == 288);
static_assert(offsetof(JobRecord, submitted) == 356);
static_assert(offsetof(JobRecord, started) == 372);
static_assert(offsetof(JobRecord, finished) == 388);
static_assert(offsetof(JobRecord, width) == 404);
static_assert(offsetof(JobRecord, height) == 408);
static_assert(offsetof(JobRecord, pixelAspect) == 412);
static_assert(offsetof(JobRecord, gammaCorrection) == 416);
static_assert(offsetof(JobRecord, inputGamma) == 420);
static_assert(offsetof(JobRecord, outputGamma) == 424);
static_assert(offsetof(JobRecord, objects) == 428);
static_assert(offsetof(JobRecord, faces) == 432);
static_assert(offsetof(JobRecord, lights) == 436);
static_assert(offsetof(JobRecord, renderOptions) == 440);
static_assert(offsetof(JobRecord, jobId) == 444);
static_assert(offsetof(JobRecord, submitterOffset) == 448);
static_assert(offsetof(JobRecord, outputsOffset) == 452);
static_assert(offsetof(JobRecord, textArea) == 456);

// Render option bits.
inline constexpr uint32_t kOptVideoColorCheck = 0x4;
inline constexpr uint32_t kOptForceTwoSided = 0x8;
inline constexpr uint32_t kOptRenderHidden = 0x10;
inline constexpr uint32_t kOptRenderAtmospheric = 0x20;
inline constexpr uint32_t kOptSuperBlack = 0x40;
inline constexpr uint32_t kOptNthSerialNumbering = 0x100;
inline constexpr uint32_t kOptDither256 = 0x200;
inline constexpr uint32_t kOptDitherTrueColor = 0x400;
inline constexpr uint32_t kOptRenderFields = 0x800;

// Assignment states of a server within a job.
inline constexpr int32_t kAssignedIdle = 10;
inline constexpr int32_t kAssignedActive = 11;
inline constexpr int32_t kFailedRendering = 12;
inline constexpr int32_t kAssignedNotPresent = 13;
inline constexpr int32_t kAssignedOutOfSchedule = 14;
inline constexpr int32_t kAssignedOtherJob = 15;
inline constexpr int32_t kExcludedFromJob = 16;
inline constexpr int32_t kFailedConnection = 17;

// Handle of a tree item as the tree hands it out; 0 = none.
using TreeItemHandle = int32_t;

struct JobServerEntry {
    uint32_t serverId;
    int32_t state;
    int32_t reserved8;
    int32_t reserved12;
};
static_assert(sizeof(JobServerEntry) == 16);
static_assert(offsetof(JobServerEntry, state) == 4);

// A job's entry as the client keeps it: the two fields of a JobServerEntry the program reads.
// Not a wire record: a big farm holds a million of these, and the other eight bytes of the
// record say nothing the program uses.
struct JobServer {
    uint32_t serverId;
    int32_t state;

    friend bool operator==(const JobServer&, const JobServer&) = default;
};
static_assert(sizeof(JobServer) == 8);

inline JobServer KeptEntry(const JobServerEntry& e) {
    return {e.serverId, e.state};
}

inline bool IsWorkingState(int32_t state) {
    return state == kAssignedIdle || state == kAssignedActive;
}
inline bool IsFailedState(int32_t state) {
    return state == kFailedRendering || state == kFailedConnection;
}

// "Complete", "Active", "Inactive", else "Unknown State".
const char* JobStateText(uint16_t state);
// The meaning of an assignment state, or "" for a code outside 10..17.
const char* AssignmentStateText(int32_t state);

struct RenderOptionName {
    uint32_t bit;
    const char* text;
};
// The interpreted render option bits in display order.
const std::vector<RenderOptionName>& RenderOptionNames();

// --- Bounded readers ----------------------------------------------------------------------

// The text of a fixed char field: up to the first NUL, or the whole field when there is none.
std::string_view FieldText(const char* field, size_t size);
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// Copies `text` into a fixed field, cut so that a NUL always fits; the rest is zeroed.
void SetFieldText(char* field, size_t size, std::string_view text);
template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
    SetFieldText(field, N, text);
}

// The submitter's name; empty when none is known or the offset lies outside the text area.
std::string_view JobSubmitter(const JobRecord& job);

struct JobOutput {
    std::string_view name;
    float gamma; // 0 = gamma correction disabled for this output
};
// The output list. An entry that would run past the end of the text area ends the list.
std::vector<JobOutput> JobOutputs(const JobRecord& job);

// Frame step as readers use it: values below 1 count as 1.
inline int32_t EffectiveEveryNth(const JobRecord& job) {
    return job.everyNth < 1 ? 1 : job.everyNth;
}
