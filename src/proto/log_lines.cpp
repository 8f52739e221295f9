#include "proto/log_lines.h"

#include <algorithm>
#include <cstring>

namespace {

struct ReadStep {
    size_t bytes;  // taken from the input
    bool complete; // the read ended, at a line end or full
};

// The next read from `p[0, n)`, with room for `room` more characters (1 to 511). Within a read
// every byte is one character except a CR LF, which always ends it; so the read ends at an LF
// found among the first room + 1 bytes when that LF still fits, CR LF counting as one.
ReadStep NextRead(const char* p, size_t n, size_t room) {
    const size_t span = std::min(n, room + 1);
    const auto* nl = static_cast<const char*>(std::memchr(p, '\n', span));
    if (nl != nullptr) {
        const auto k = static_cast<size_t>(nl - p);
        if (k < room || p[k - 1] == '\r') {
            return {k + 1, true};
        }
        return {room, true}; // full one character before the line end
    }
    if (n > room) {
        return {room, true};
    }
    return {n, n == room};
}

} // namespace

namespace {

// A line of a read's length or more leaves at least this many 64-byte blocks in a row without a
// line feed, wherever the blocks begin: 511 bytes hold 7 whole blocks.
constexpr size_t kBlocksOfALongLine = (kLogReadChars - 63) / 64;

struct LineFeeds {
    int64_t count = 0;
    size_t longestGap = 0; // 64-byte blocks in a row without one
};

// The line feeds of `bytes`, counted 64 bytes at a time: their number, and how far apart they
// may lie. Each block adds its line feeds to byte counters, which are summed before they could
// overflow.
LineFeeds CountLineFeeds(std::string_view bytes) {
    const char* const p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    int64_t count = 0;
    size_t gap = 0;
    size_t longestGap = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    auto feeds = [&](size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), lf);
    };
    while (i + 64 <= n) {
        __m128i sums = zero; // a block adds at most 4 to each, so 63 blocks fit in a byte
        for (int block = 0; block < 63 && i + 64 <= n; ++block, i += 64) {
            const __m128i a = feeds(i);
            const __m128i b = feeds(i + 16);
            const __m128i c = feeds(i + 32);
            const __m128i d = feeds(i + 48);
            // each line feed compares as -1
            sums = _mm_sub_epi8(sums, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
            const bool any =
                _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0;
            gap = any ? 0 : gap + 1;
            longestGap = std::max(gap, longestGap);
        }
        const __m128i total = _mm_sad_epu8(sums, zero);
        count += _mm_cvtsi128_si64(total) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total));
    }
#endif
    for (; i < n; i += 64) {
        const uint64_t mask = LineFeedMask(p + i, std::min<size_t>(n - i, 64));
        count += __builtin_popcountll(mask);
        gap = mask != 0 ? 0 : gap + 1;
        longestGap = std::max(gap, longestGap);
    }
    return {count, longestGap};
}

} // namespace

void LogReadCounter::Feed(std::string_view bytes) {
    // The read under way goes on to the first line feed, read by read.
    const size_t first = bytes.find('\n');
    if (first == std::string_view::npos) {
        FeedReads(bytes);
        return;
    }
    FeedReads(bytes.substr(0, first + 1));
    // The lines after it begin reads. Most are shorter than a read, and then each line feed ends
    // one; a stretch without a line feed as long as a read may hold a longer line.
    std::string_view rest = bytes.substr(first + 1);
    const LineFeeds feeds = CountLineFeeds(rest);
    if (feeds.longestGap < kBlocksOfALongLine) {
        complete_ += feeds.count;
        rest.remove_prefix(feeds.count > 0 ? rest.rfind('\n') + 1 : 0);
    } else {
        size_t start = 0;
        ForEachLineFeed(rest, [&](size_t lf) {
            if (pending_ == 0 && !crHeld_ && lf - start < kLogReadChars) {
                ++complete_;
            } else {
                FeedReads(rest.substr(start, lf + 1 - start));
            }
            start = lf + 1;
        });
        rest.remove_prefix(start);
    }
    FeedReads(rest);
}

void LogReadCounter::FeedReads(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    if (left > 0 && crHeld_) {
        crHeld_ = false;
        if (*p == '\n') {
            ++complete_;
            pending_ = 0;
            ++p;
            --left;
        } else if (++pending_ == kLogReadChars) {
            ++complete_;
            pending_ = 0;
        }
    }
    while (left > 0) {
        const ReadStep step = NextRead(p, left, kLogReadChars - pending_);
        if (step.bytes == left && p[left - 1] == '\r') {
            // the read runs to the end of what is here, on a CR that may open a CR LF
            pending_ += left - 1;
            crHeld_ = true;
            return;
        }
        if (step.complete) {
            ++complete_;
            pending_ = 0;
        } else {
            pending_ += step.bytes;
        }
        p += step.bytes;
        left -= step.bytes;
    }
}

size_t OffsetAfterLogReads(std::string_view text, int64_t reads) {
    size_t at = 0;
    for (int64_t r = 0; r < reads && at < text.size(); ++r) {
        at += NextRead(text.data() + at, text.size() - at, kLogReadChars).bytes;
    }
    return at;
}
