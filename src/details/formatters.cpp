/*
 * Turns byte counts, durations and calendar times into the text and numbers the details views
 * show, with the string formats resting on Format and the time difference on a day count.
 */
#include "formatters.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

std::string Format(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length even when it cuts the text, so n = 256 does not fit beside
    // its terminator and takes a second pass of 257 bytes.
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        return {};
    }
    if (static_cast<size_t>(n) < sizeof small) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it is started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string FormatByteSize(uint32_t n) {
    return n < 1024 ? Format("%u Bytes", n) : Format("%u kBytes", n / 1024);
}

std::string FormatDuration(uint64_t ms) {
    // by hand: a log of 100,000 frames formats 100,000 durations
    const uint64_t hours = ms / 3600000;
    const unsigned minutes = static_cast<unsigned>((ms % 3600000) / 60000);
    const unsigned seconds = static_cast<unsigned>((ms % 60000) / 1000);
    std::string text = hours < 10 ? "0" : "";
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, hours).ptr;
    text.append(digits, end);
    const char rest[] = {
        ':', static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10),
        ':', static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10)};
    text.append(rest, sizeof rest);
    return text;
}

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian), for any month value:
// months beyond 12 or below 1 roll into the neighbouring years.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    // The remainder can be zero or negative: month 0 becomes December of the year before.
    if (m <= 0) {
        m += 12;
        y -= 1;
    }
    // Years start in March here, which puts a leap day at the end of its year.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + doe - 719468;
}

int64_t Milliseconds(const SYSTEMTIME& t) {
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    return (((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}
} // namespace

int64_t ElapsedMilliseconds(const SYSTEMTIME& start, const SYSTEMTIME& end) {
    return Milliseconds(end) - Milliseconds(start);
}
