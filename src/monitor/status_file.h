#pragma once
// The status file the local render server writes beside the program: one fixed record,
// little-endian, rewritten while the server works and read here once a second without any
// locking. A reader may therefore meet a file cut short or a message without its zero byte;
// it uses what arrived.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct LocalStatusRecord {
    int32_t reserved0;
    int32_t completed; // numerator of the percentage
    int32_t total;     // denominator; 1 or less counts as 1
    int32_t frame;     // the frame being rendered
    int32_t reserved16;
    char message[260]; // the last message, ended by a zero byte
};
static_assert(sizeof(LocalStatusRecord) == 280);
static_assert(offsetof(LocalStatusRecord, completed) == 4);
static_assert(offsetof(LocalStatusRecord, total) == 8);
static_assert(offsetof(LocalStatusRecord, frame) == 12);
static_assert(offsetof(LocalStatusRecord, message) == 20);

inline constexpr const char* kLocalStatusFileName = "locstatx.$$$";

struct LocalStatus {
    int32_t completed = 0;
    int32_t total = 0;
    int32_t frame = 0;
    std::string message;
    bool operator==(const LocalStatus&) const = default;
};

// What the first bytes of the file say. Bytes that did not arrive read as zero; the message
// ends at its zero byte, at the end of its field or at the end of what arrived.
LocalStatus DecodeLocalStatus(std::span<const uint8_t> bytes);

// The status file in `folder`, or none when it cannot be opened or is not a regular file (a
// named pipe, a directory); a symbolic link to a regular file is followed.
std::optional<LocalStatus> ReadLocalStatus(const std::string& folder);

// trunc(completed * 100 / total), a total of 1 or less dividing by 1. Not clamped, and wide
// enough that no amount overflows it.
int64_t StatusPercentage(int32_t completed, int32_t total);

// "Network" in the folder of the running program's executable; empty when that cannot be
// found.
std::string ProgramStatusFolder();
