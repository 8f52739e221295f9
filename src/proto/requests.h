#pragma once
// One builder and one decoder per request code: the client builds what the manager decodes,
// so each request's bytes can be checked against its layout and both ends read it alike.
// A request starts with its four-letter code and a NUL; bytes not named are zero.

#include "proto/query_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr float kExchangeTimeout = 5.0f; // every send, and every reply but the queue's
inline constexpr float kRecordTimeout = 20.0f;  // each record of the queue

std::array<uint8_t, 12> BuildQMGR();
// LIST and LJOB are the bare four letters, without a NUL.
std::array<uint8_t, 4> BuildLIST();
std::array<uint8_t, 4> BuildLJOB();

// Queries. Names are cut to fit their 260-byte field with its NUL.
std::array<uint8_t, 266> BuildGPRG(std::string_view job);
std::array<uint8_t, 266> BuildGSTA(std::string_view job);
std::array<uint8_t, 12> BuildGWKS(uint32_t server);
std::array<uint8_t, 188> BuildSWKS(uint32_t server, const WeekSchedule& schedule);
std::array<uint8_t, 12> BuildGREG(uint32_t server);
std::array<uint8_t, 5> BuildGMGR();

// Logs: lines held as the client counts them; -1 in the last field always.
std::array<uint8_t, 276> BuildGLOG(std::string_view job, int32_t linesHeld);
std::array<uint8_t, 20> BuildMLOG(uint32_t server, int32_t linesHeld);

// Control.
std::array<uint8_t, 266> BuildDELE(std::string_view job);
std::array<uint8_t, 272> BuildDSRV(std::string_view job, uint32_t server);
std::array<uint8_t, 268> BuildUPST(std::string_view job, uint16_t state);
std::array<uint8_t, 276> BuildUPSV(std::string_view job, uint32_t server);
std::array<uint8_t, 12> BuildCHGO(int32_t count);

// Size in bytes of a request, its four-letter code included; -1 for an unknown code. CHGO's
// job ids follow separately, after its reply.
int RequestSize(std::string_view code);

// --- Decoders -----------------------------------------------------------------------------
//
// Each reads the first RequestSize(code) bytes of `bytes` (what follows belongs to the next
// request) and gives the request's fields, or nothing when those bytes are not that request:
// too few of them, another code, no NUL after the code, a name with no NUL inside its field.
// Reserved bytes are not looked at, and values are given as sent: what a manager accepts is
// the manager's business. Names are views into `bytes`.

struct QmgrRequest {
    int32_t version;
    bool operator==(const QmgrRequest&) const = default;
};
// GPRG, GSTA, DELE.
struct JobRequest {
    std::string_view job;
    bool operator==(const JobRequest&) const = default;
};
// GWKS, GREG.
struct ServerRequest {
    uint32_t server;
    bool operator==(const ServerRequest&) const = default;
};
struct ScheduleRequest {
    uint32_t server;
    WeekSchedule schedule;
};
struct JobLogRequest {
    std::string_view job;
    int32_t linesHeld;
    int32_t last; // -1 from this client
    bool operator==(const JobLogRequest&) const = default;
};
struct ServerLogRequest {
    uint32_t server;
    int32_t linesHeld;
    int32_t last; // -1 from this client
    bool operator==(const ServerLogRequest&) const = default;
};
// DSRV, UPSV.
struct JobServerRequest {
    std::string_view job;
    uint32_t server;
    bool operator==(const JobServerRequest&) const = default;
};
struct JobStateRequest {
    std::string_view job;
    uint16_t state;
    bool operator==(const JobStateRequest&) const = default;
};
struct OrderRequest {
    int32_t count; // job ids that follow the reply; the sign is not checked here
    bool operator==(const OrderRequest&) const = default;
};

std::optional<QmgrRequest> DecodeQMGR(std::span<const uint8_t> bytes);
// The requests without fields: true when the bytes are that request.
bool DecodeLIST(std::span<const uint8_t> bytes);
bool DecodeLJOB(std::span<const uint8_t> bytes);
bool DecodeGMGR(std::span<const uint8_t> bytes);

std::optional<JobRequest> DecodeGPRG(std::span<const uint8_t> bytes);
std::optional<JobRequest> DecodeGSTA(std::span<const uint8_t> bytes);
std::optional<ServerRequest> DecodeGWKS(std::span<const uint8_t> bytes);
std::optional<ScheduleRequest> DecodeSWKS(std::span<const uint8_t> bytes);
std::optional<ServerRequest> DecodeGREG(std::span<const uint8_t> bytes);

std::optional<JobLogRequest> DecodeGLOG(std::span<const uint8_t> bytes);
std::optional<ServerLogRequest> DecodeMLOG(std::span<const uint8_t> bytes);

std::optional<JobRequest> DecodeDELE(std::span<const uint8_t> bytes);
std::optional<JobServerRequest> DecodeDSRV(std::span<const uint8_t> bytes);
std::optional<JobStateRequest> DecodeUPST(std::span<const uint8_t> bytes);
std::optional<JobServerRequest> DecodeUPSV(std::span<const uint8_t> bytes);
std::optional<OrderRequest> DecodeCHGO(std::span<const uint8_t> bytes);
