// The value formats of the details list.

#include "details/formatters.h"

#include <gtest/gtest.h>

namespace {

// Checks the text for byte sizes and durations, and the millisecond difference between two
// calendar times, against fixed tables. At builds the times for the last of these, leaving the
// weekday 0, so the expected differences must come from the date and clock fields alone.
SYSTEMTIME At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi = 0, uint16_t s = 0,
              uint16_t ms = 0) {
    return SYSTEMTIME{y, mo, 0, d, h, mi, s, ms};
}

// Both formats round down: 1048575 bytes are 1023 kBytes, and 999 ms show as zero seconds. Neither
// moves to a larger unit, so 64 MB stays in kBytes and 360000000 ms reads as 100 hours.
TEST(Formatters, ByteSizeAndDuration) {
    const std::pair<uint32_t, const char*> sizes[] = {
        {0, "0 Bytes"},
        {512, "512 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 kBytes"},
        {1048575, "1023 kBytes"},
        {67108864, "65536 kBytes"},
        {0xFFFFFFFFu, "4194303 kBytes"},
    };
    for (auto [n, text] : sizes) {
        EXPECT_EQ(FormatByteSize(n), text) << n;
    }
    const std::pair<uint64_t, const char*> durations[] = {
        {0, "00:00:00"},          {999, "00:00:00"},   {3723000, "01:02:03"},
        {360000000, "100:00:00"}, {83000, "00:01:23"},
    };
    for (auto [ms, text] : durations) {
        EXPECT_EQ(FormatDuration(ms), text) << ms;
    }
}

// Forty days are 3456000000 ms, past the signed 32-bit limit. Month 0 counts as the December
// before, which puts 31 days between it and 1 January.
TEST(Formatters, ElapsedMillisecondsCountsRealCalendarTime) {
    struct Case {
        const char* what;
        SYSTEMTIME start, end;
        int64_t ms;
    } cases[] = {
        {"within a day", At(2026, 3, 4, 10), At(2026, 3, 4, 11, 2, 3, 4), 3723004},
        {"last day of a month to the next", At(2026, 1, 31, 23), At(2026, 2, 1, 1), 7200000},
        {"mid-month across a month", At(2026, 1, 15, 0), At(2026, 2, 15, 0), 31LL * 86400000},
        {"across a year", At(2026, 12, 31, 23), At(2027, 1, 1, 1), 7200000},
        {"a leap day", At(2028, 2, 28, 12), At(2028, 3, 1, 12), 2LL * 86400000},
        {"longer than 24.8 days does not wrap", At(2026, 3, 1, 0), At(2026, 4, 10, 0),
         40LL * 86400000},
        {"an end before the start", At(2026, 3, 2, 0), At(2026, 3, 1, 0), -86400000},
        {"month 0 from a broken peer is still a number", At(2026, 0, 1, 0), At(2026, 1, 1, 0),
         31LL * 86400000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElapsedMilliseconds(c.start, c.end), c.ms) << c.what;
    }
}

} // namespace
