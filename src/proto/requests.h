#pragma once
// One builder per request code, so each request's bytes can be checked against its layout.
// A request starts with its four-letter code and a NUL; bytes not named are zero.

#include <array>
#include <cstdint>
#include <string_view>

struct WeekSchedule;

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
