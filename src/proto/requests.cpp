/*
 * Turns request fields into byte arrays of fixed size and back again, with the same padding-free
 * structs serving both directions. A builder zeroes the struct, writes the code, the name and the
 * numbers, and copies the whole out as bytes. A decoder checks length, code and NUL, copies the
 * bytes into the same struct and picks the fields from it. Numbers are not byte-swapped, so they
 * travel in the byte order of the machine. Nothing is kept between calls, but a decoded job name
 * points into the caller's bytes, which must outlive the request.
 */
#include "proto/requests.h"

#include "proto/records.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// Every request as it lies on the wire. The builders fill these and the decoders read them,
// so each offset is written here once; the asserts hold them to the documented layouts. All
// of them have byte alignment up to their first number, and no padding anywhere.

struct Code {
    char code[4];
};
struct CodeNul {
    char code[4];
    char nul;
};
// The requests whose first field is a number at 8.
struct NumberHead {
    CodeNul head;
    // Brings the first number from 5 to 8, a multiple of four, so the compiler adds no padding of
    // its own. Reserved fields are named after their offsets.
    uint8_t reserved5[3];
};
// The requests that name a job.
struct JobHead {
    CodeNul head;
    uint8_t reserved5;
    char job[kNameLength];
};

struct QmgrWire {
    NumberHead head;
    int32_t version;
};
struct ServerWire { // GWKS, GREG
    NumberHead head;
    uint32_t server;
};
struct SwksWire {
    NumberHead head;
    uint32_t server;
    WeekSchedule schedule;
};
struct MlogWire {
    NumberHead head;
    uint32_t server;
    int32_t linesHeld;
    int32_t last;
};
struct ChgoWire {
    NumberHead head;
    int32_t count;
};
struct GlogWire {
    JobHead head;
    // 266 + 2 = 268, the next multiple of four, where the 32-bit numbers after the name can stand.
    uint8_t reserved266[2];
    int32_t linesHeld;
    int32_t last;
};
struct DsrvWire {
    JobHead head;
    uint8_t reserved266[2];
    uint32_t server;
};
struct UpstWire {
    JobHead head;
    uint16_t state; // right after the name, no padding
};
struct UpsvWire {
    JobHead head;
    uint8_t reserved266[2];
    uint32_t server;
    // No field is decoded from these four bytes, but they count in the size: 272 + 4 = 276.
    uint8_t reserved272[4];
};

// A struct whose size or offsets drift stops the build here. Sizes alone would miss two equal
// fields that trade places, so the offsets are held as well.
static_assert(sizeof(Code) == 4);
static_assert(sizeof(CodeNul) == 5);
static_assert(sizeof(NumberHead) == 8);
static_assert(sizeof(JobHead) == 266);
static_assert(offsetof(JobHead, job) == 6);
static_assert(sizeof(QmgrWire) == 12 && offsetof(QmgrWire, version) == 8);
static_assert(sizeof(ServerWire) == 12 && offsetof(ServerWire, server) == 8);
static_assert(sizeof(SwksWire) == 188 && offsetof(SwksWire, server) == 8);
static_assert(offsetof(SwksWire, schedule) == 12);
static_assert(sizeof(MlogWire) == 20 && offsetof(MlogWire, server) == 8);
static_assert(offsetof(MlogWire, linesHeld) == 12 && offsetof(MlogWire, last) == 16);
static_assert(sizeof(ChgoWire) == 12 && offsetof(ChgoWire, count) == 8);
static_assert(sizeof(GlogWire) == 276 && offsetof(GlogWire, linesHeld) == 268);
static_assert(offsetof(GlogWire, last) == 272);
static_assert(sizeof(DsrvWire) == 272 && offsetof(DsrvWire, server) == 268);
static_assert(sizeof(UpstWire) == 268 && offsetof(UpstWire, state) == 266);
static_assert(sizeof(UpsvWire) == 276 && offsetof(UpsvWire, server) == 268);

// A zeroed request that starts with `code`.
template <typename Wire>
Wire Start(const char (&code)[5]) {
    // The braces zero the reserved bytes too. Only the four letters are copied below, so the NUL
    // after them comes from this zeroing; the bare Code has no room for one.
    Wire wire{};
    std::memcpy(&wire, code, 4);
    return wire;
}

// Starts a request that names a job and puts the name in. `Wire` must be JobHead or have it as its
// first member: the cast below relies on that, and the compiler does not check it.
template <typename Wire>
Wire StartJob(const char (&code)[5], std::string_view job) {
    Wire wire = Start<Wire>(code);
    JobHead& head = reinterpret_cast<JobHead&>(wire);
    SetFieldText(head.job, job);
    return wire;
}

// The array is exactly as long as the struct, so a builder whose declared size no longer fits its
// struct fails to compile. Padding would come out as indeterminate bytes, so a new struct has to
// spell out each gap.
template <typename Wire>
std::array<uint8_t, sizeof(Wire)> Bytes(const Wire& wire) {
    return std::bit_cast<std::array<uint8_t, sizeof(Wire)>>(wire);
}

// The request `Wire` with `code` from the start of `bytes`, or nothing when they are not it.
template <typename Wire>
std::optional<Wire> Take(std::span<const uint8_t> bytes, const char (&code)[5]) {
    // The length is tested first, so memcmp does not read past a short input. Longer input passes:
    // 20 bytes that begin with a QMGR request still give it, from the first 12.
    if (bytes.size() < sizeof(Wire) || std::memcmp(bytes.data(), code, 4) != 0) {
        return std::nullopt;
    }
    // Code ends at 4, where the NUL would stand, so the check is left out for it: 4 > 4 is false.
    // For CodeNul, 5 > 4 keeps it.
    if constexpr (sizeof(Wire) > offsetof(CodeNul, nul)) {
        if (bytes[offsetof(CodeNul, nul)] != 0) {
            return std::nullopt;
        }
    }
    Wire wire;
    // Copied and not cast, as `bytes` may start at an address that does not suit the alignment of
    // the struct's numbers.
    std::memcpy(&wire, bytes.data(), sizeof wire);
    return wire;
}

// The job name of a request taken from `bytes`: a view into them, when the field holds a NUL.
std::optional<std::string_view> JobIn(std::span<const uint8_t> bytes) {
    // `bytes` must hold at least the 266 bytes of a JobHead. TakeJob sees to that by calling Take
    // first.
    const char* field = reinterpret_cast<const char*>(bytes.data()) + offsetof(JobHead, job);
    // The search stops at the field's end, so a name has at most 259 characters, and a field
    // without a NUL is refused instead of running on into what follows. A NUL in the first place
    // gives an empty name, which is accepted.
    const void* nul = std::memchr(field, '\0', kNameLength);
    if (nul == nullptr) {
        return std::nullopt;
    }
    return std::string_view(field, static_cast<size_t>(static_cast<const char*>(nul) - field));
}

// Takes a request that names a job and gives the name with it.
template <typename Wire>
std::optional<std::pair<Wire, std::string_view>> TakeJob(std::span<const uint8_t> bytes,
                                                         const char (&code)[5]) {
    const auto wire = Take<Wire>(bytes, code);
    if (!wire) {
        return std::nullopt;
    }
    // Read from `bytes` and not from the copy in `wire`: that copy is gone on return, and a view
    // into it would dangle.
    const auto job = JobIn(bytes);
    if (!job) {
        return std::nullopt;
    }
    return std::pair{*wire, *job};
}

// For the requests that are a JobHead and nothing more; the code alone tells them apart.
std::optional<JobRequest> DecodeJobOnly(std::span<const uint8_t> bytes, const char (&code)[5]) {
    const auto r = TakeJob<JobHead>(bytes, code);
    return r ? std::optional(JobRequest{r->second}) : std::nullopt;
}

std::optional<ServerRequest> DecodeServerOnly(std::span<const uint8_t> bytes,
                                              const char (&code)[5]) {
    const auto w = Take<ServerWire>(bytes, code);
    return w ? std::optional(ServerRequest{w->server}) : std::nullopt;
}

} // namespace

// --- builders -------------------------------------------------------------------------------

std::array<uint8_t, 12> BuildQMGR() {
    auto wire = Start<QmgrWire>("QMGR");
    wire.version = kProtocolVersion;
    return Bytes(wire);
}

std::array<uint8_t, 4> BuildLIST() {
    return Bytes(Start<Code>("LIST"));
}

std::array<uint8_t, 4> BuildLJOB() {
    return Bytes(Start<Code>("LJOB"));
}

std::array<uint8_t, 266> BuildGPRG(std::string_view job) {
    return Bytes(StartJob<JobHead>("GPRG", job));
}

std::array<uint8_t, 266> BuildGSTA(std::string_view job) {
    return Bytes(StartJob<JobHead>("GSTA", job));
}

std::array<uint8_t, 12> BuildGWKS(uint32_t server) {
    auto wire = Start<ServerWire>("GWKS");
    wire.server = server;
    return Bytes(wire);
}

// The schedule is copied in as it lies in memory, 188 - 12 = 176 bytes, so a WeekSchedule of
// another size trips the assert above.
std::array<uint8_t, 188> BuildSWKS(uint32_t server, const WeekSchedule& schedule) {
    auto wire = Start<SwksWire>("SWKS");
    wire.server = server;
    wire.schedule = schedule;
    return Bytes(wire);
}

std::array<uint8_t, 12> BuildGREG(uint32_t server) {
    auto wire = Start<ServerWire>("GREG");
    wire.server = server;
    return Bytes(wire);
}

std::array<uint8_t, 5> BuildGMGR() {
    return Bytes(Start<CodeNul>("GMGR"));
}

std::array<uint8_t, 276> BuildGLOG(std::string_view job, int32_t linesHeld) {
    auto wire = StartJob<GlogWire>("GLOG", job);
    wire.linesHeld = linesHeld;
    // Has to be set by hand, since the zeroed request would send 0 here.
    wire.last = -1;
    return Bytes(wire);
}

std::array<uint8_t, 20> BuildMLOG(uint32_t server, int32_t linesHeld) {
    auto wire = Start<MlogWire>("MLOG");
    wire.server = server;
    wire.linesHeld = linesHeld;
    wire.last = -1;
    return Bytes(wire);
}

std::array<uint8_t, 266> BuildDELE(std::string_view job) {
    return Bytes(StartJob<JobHead>("DELE", job));
}

std::array<uint8_t, 272> BuildDSRV(std::string_view job, uint32_t server) {
    auto wire = StartJob<DsrvWire>("DSRV", job);
    wire.server = server;
    return Bytes(wire);
}

std::array<uint8_t, 268> BuildUPST(std::string_view job, uint16_t state) {
    auto wire = StartJob<UpstWire>("UPST", job);
    wire.state = state;
    return Bytes(wire);
}

std::array<uint8_t, 276> BuildUPSV(std::string_view job, uint32_t server) {
    auto wire = StartJob<UpsvWire>("UPSV", job);
    wire.server = server;
    return Bytes(wire);
}

std::array<uint8_t, 12> BuildCHGO(int32_t count) {
    auto wire = Start<ChgoWire>("CHGO");
    wire.count = count;
    return Bytes(wire);
}

// Compares length and case exactly: "LIST" gives 4, "list" or "LISTS" gives -1. The sizes follow
// the wire structs by themselves, but a new request must be added to the table by hand.
int RequestSize(std::string_view code) {
    struct Size {
        std::string_view code;
        size_t size;
    };
    static constexpr Size kSizes[] = {
        {"QMGR", sizeof(QmgrWire)}, {"LIST", sizeof(Code)},       {"LJOB", sizeof(Code)},
        {"GPRG", sizeof(JobHead)},  {"GSTA", sizeof(JobHead)},    {"GWKS", sizeof(ServerWire)},
        {"SWKS", sizeof(SwksWire)}, {"GREG", sizeof(ServerWire)}, {"GMGR", sizeof(CodeNul)},
        {"GLOG", sizeof(GlogWire)}, {"MLOG", sizeof(MlogWire)},   {"DELE", sizeof(JobHead)},
        {"DSRV", sizeof(DsrvWire)}, {"UPST", sizeof(UpstWire)},   {"UPSV", sizeof(UpsvWire)},
        {"CHGO", sizeof(ChgoWire)},
    };
    for (const Size& s : kSizes) {
        if (s.code == code) {
            // The largest size is 276, so the cast loses nothing.
            return static_cast<int>(s.size);
        }
    }
    return -1;
}

// --- decoders -------------------------------------------------------------------------------

std::optional<QmgrRequest> DecodeQMGR(std::span<const uint8_t> bytes) {
    const auto w = Take<QmgrWire>(bytes, "QMGR");
    // The version is not compared with kProtocolVersion, so a request of another version still
    // decodes.
    return w ? std::optional(QmgrRequest{w->version}) : std::nullopt;
}

bool DecodeLIST(std::span<const uint8_t> bytes) {
    // True also when more bytes follow the four letters, as nothing after them is looked at.
    return Take<Code>(bytes, "LIST").has_value();
}

bool DecodeLJOB(std::span<const uint8_t> bytes) {
    return Take<Code>(bytes, "LJOB").has_value();
}

bool DecodeGMGR(std::span<const uint8_t> bytes) {
    // Needs a fifth byte, the NUL: the four letters alone give false.
    return Take<CodeNul>(bytes, "GMGR").has_value();
}

std::optional<JobRequest> DecodeGPRG(std::span<const uint8_t> bytes) {
    return DecodeJobOnly(bytes, "GPRG");
}

std::optional<JobRequest> DecodeGSTA(std::span<const uint8_t> bytes) {
    return DecodeJobOnly(bytes, "GSTA");
}

std::optional<ServerRequest> DecodeGWKS(std::span<const uint8_t> bytes) {
    return DecodeServerOnly(bytes, "GWKS");
}

std::optional<ScheduleRequest> DecodeSWKS(std::span<const uint8_t> bytes) {
    const auto w = Take<SwksWire>(bytes, "SWKS");
    // The schedule is copied out, so unlike a job name it is no view into `bytes`.
    return w ? std::optional(ScheduleRequest{w->server, w->schedule}) : std::nullopt;
}

std::optional<ServerRequest> DecodeGREG(std::span<const uint8_t> bytes) {
    return DecodeServerOnly(bytes, "GREG");
}

std::optional<JobLogRequest> DecodeGLOG(std::span<const uint8_t> bytes) {
    const auto r = TakeJob<GlogWire>(bytes, "GLOG");
    // `second` is the name as a view into `bytes`, `first` the copied struct with the numbers.
    return r ? std::optional(JobLogRequest{r->second, r->first.linesHeld, r->first.last})
             : std::nullopt;
}

std::optional<ServerLogRequest> DecodeMLOG(std::span<const uint8_t> bytes) {
    const auto w = Take<MlogWire>(bytes, "MLOG");
    return w ? std::optional(ServerLogRequest{w->server, w->linesHeld, w->last}) : std::nullopt;
}

std::optional<JobRequest> DecodeDELE(std::span<const uint8_t> bytes) {
    return DecodeJobOnly(bytes, "DELE");
}

std::optional<JobServerRequest> DecodeDSRV(std::span<const uint8_t> bytes) {
    const auto r = TakeJob<DsrvWire>(bytes, "DSRV");
    return r ? std::optional(JobServerRequest{r->second, r->first.server}) : std::nullopt;
}

std::optional<JobStateRequest> DecodeUPST(std::span<const uint8_t> bytes) {
    const auto r = TakeJob<UpstWire>(bytes, "UPST");
    return r ? std::optional(JobStateRequest{r->second, r->first.state}) : std::nullopt;
}

std::optional<JobServerRequest> DecodeUPSV(std::span<const uint8_t> bytes) {
    const auto r = TakeJob<UpsvWire>(bytes, "UPSV");
    return r ? std::optional(JobServerRequest{r->second, r->first.server}) : std::nullopt;
}

std::optional<OrderRequest> DecodeCHGO(std::span<const uint8_t> bytes) {
    const auto w = Take<ChgoWire>(bytes, "CHGO");
    // Check the count before sizing a buffer by it: -1 decodes like any other value.
    return w ? std::optional(OrderRequest{w->count}) : std::nullopt;
}
