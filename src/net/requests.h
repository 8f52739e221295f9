#pragma once
// One builder per request code, so each request's bytes can be checked against its layout.
// A request starts with its four-letter code and a NUL; bytes not named are zero.

#include <array>
#include <cstdint>

inline constexpr float kExchangeTimeout = 5.0f; // every send, and every reply but the queue's
inline constexpr float kRecordTimeout = 20.0f;  // each record of the queue

std::array<uint8_t, 12> BuildQMGR();
// LIST and LJOB are the bare four letters, without a NUL.
std::array<uint8_t, 4> BuildLIST();
std::array<uint8_t, 4> BuildLJOB();
