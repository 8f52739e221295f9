#pragma once
// How a log is counted in lines held. A log is read in successive text-mode reads of at most
// 511 characters, each ending after a line end: a line of L characters and its line end counts
// L / 511 + 1 times, a last line without a line end ceil(L / 511) times. Text mode reads CR LF
// as the one character LF; a CR that no LF follows is an ordinary character. The client
// reports that count with every log request and the manager sends what follows that many
// reads, so both sides must count with this one rule.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr size_t kLogReadChars = 511;

// Bit i set when p[i] is `byte`, for the `n` bytes at `p` (at most 64). The passes over a whole
// log (counting it, indexing it, reporting it) find its lines 64 bytes at a time with this
// rather than with a search per line.
inline uint64_t ByteMask(const char* p, size_t n, char byte) {
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i wanted = _mm_set1_epi8(byte);
        auto mask16 = [&](size_t at) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return static_cast<uint64_t>(
                static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, wanted))));
        };
        return mask16(0) | mask16(16) << 16 | mask16(32) << 32 | mask16(48) << 48;
    }
#endif
    uint64_t mask = 0;
    for (size_t k = 0; k < n; ++k) {
        mask |= static_cast<uint64_t>(p[k] == byte) << k;
    }
    return mask;
}

inline uint64_t LineFeedMask(const char* p, size_t n) {
    return ByteMask(p, n, '\n');
}

// Calls `block(base, mask)` for each run of up to 64 bytes of `bytes` that holds a line feed,
// in order, with its LineFeedMask.
template <typename Block>
void ForEachLineFeedBlock(std::string_view bytes, Block&& block) {
    for (size_t i = 0; i < bytes.size(); i += 64) {
        const size_t n = bytes.size() - i < 64 ? bytes.size() - i : 64;
        if (const uint64_t mask = LineFeedMask(bytes.data() + i, n); mask != 0) {
            block(i, mask);
        }
    }
}

// Calls `found(offset)` for the offset of each line feed in `bytes`, in order.
template <typename Found>
void ForEachLineFeed(std::string_view bytes, Found&& found) {
    ForEachLineFeedBlock(bytes, [&](size_t base, uint64_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            found(base + static_cast<size_t>(__builtin_ctzll(mask)));
        }
    });
}

class LogReadCounter {
  public:
    // The bytes may come in pieces of any size; a CR LF split between two pieces still reads
    // as one character.
    void Feed(std::string_view bytes);
    // Completed reads plus one for a read that is under way.
    int64_t Reads() const { return complete_ + (pending_ > 0 || crHeld_ ? 1 : 0); }
    // The bytes of the read under way, the last ones fed: text cut before them ends where its
    // last complete read ends. A held CR is among them, as the LF that may follow it would end
    // this read only then.
    size_t PendingBytes() const { return pending_ + (crHeld_ ? 1 : 0); }
    // Forgets the read under way, as when the text is cut back before its bytes.
    void DropPending() {
        pending_ = 0;
        crHeld_ = false;
    }

  private:
    // Feed, read by read.
    void FeedReads(std::string_view bytes);

    int64_t complete_ = 0;
    size_t pending_ = 0;  // characters of the read under way, a held CR not among them
    bool crHeld_ = false; // the last byte fed was a CR; the next byte says what it reads as
};

// Byte offset in `text` after its first `reads` reads (the end when it has fewer).
size_t OffsetAfterLogReads(std::string_view text, int64_t reads);
