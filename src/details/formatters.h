#pragma once
// The details list's value formats. Plain functions: the tabs compute their rows with them and
// the tests check them directly.

#include "proto/records.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>

// A floating value as an integer, truncated toward zero as a cast would, but held at the
// integer's range, NaN reading as 0. The values come from the manager, and a plain cast of one
// outside the range is undefined.
template <std::integral Int>
constexpr Int SaturatingCast(double value) {
    using Limits = std::numeric_limits<Int>;
    if (value != value) {
        return 0;
    }
    // 2^digits: the first value above the range, exact in a double where max() may not be
    constexpr double above = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    if (value >= above) {
        return Limits::max();
    }
    if (value <= static_cast<double>(Limits::min())) {
        return Limits::min();
    }
    return static_cast<Int>(value);
}

// Below 1024 "%d Bytes", from 1024 on "%d kBytes" of n / 1024.
std::string FormatByteSize(uint32_t n);
// "%02d:%02d:%02d", hours not limited to two digits.
std::string FormatDuration(uint64_t milliseconds);
// The true time from start to end in milliseconds, calendar dates included (a change of month
// or year counts its real days); negative when end lies before start. Fields out of range are
// taken as they stand, so nothing the manager sends can make this fail.
int64_t ElapsedMilliseconds(const SYSTEMTIME& start, const SYSTEMTIME& end);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
