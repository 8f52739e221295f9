#include "log_search.h"

#include "platform/ascii.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t npos = std::string_view::npos;

// Bytes read at once: enough that a read costs no more than its bytes, few enough that they are
// still in the processor's cache while they are searched.
constexpr size_t kPiece = 256 * 1024;

std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

bool EqualFolded(const char* at, std::string_view needle) {
    for (size_t i = 0; i < needle.size(); ++i) {
        if (AsciiLower(at[i]) != needle[i]) {
            return false;
        }
    }
    return true;
}

// The needle's first and last bytes compared at many places at once, the case bit set on both
// sides: that lets a few bytes through that are not letters, which the whole compare turns away,
// and loses no letter of either case. Each returns the first place it found from `i` on, npos
// when there is none up to where its width reaches, and leaves `i` there.
#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t FindWide(const char* p, size_t& i, size_t last,
                                                std::string_view needle) {
    const size_t n = needle.size();
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle.front() | 0x20));
    const __m256i final = _mm256_set1_epi8(static_cast<char>(needle.back() | 0x20));
    for (; i + 32 <= last + 1; i += 32) {
        const __m256i a =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), caseBit);
        const __m256i b = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + n - 1)), caseBit);
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
            if (EqualFolded(p + at, needle)) {
                return at;
            }
            mask &= mask - 1;
        }
    }
    return npos;
}

bool HasWide() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(__SSE2__)
size_t FindNarrow(const char* p, size_t& i, size_t last, std::string_view needle) {
    const size_t n = needle.size();
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle.front() | 0x20));
    const __m128i final = _mm_set1_epi8(static_cast<char>(needle.back() | 0x20));
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), caseBit);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1)), caseBit);
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
            if (EqualFolded(p + at, needle)) {
                return at;
            }
            mask &= mask - 1;
        }
    }
    return npos;
}
#endif

// The first place at or after `from` where `needle` (folded, not empty) stands in `hay`, the
// letters of either case alike; npos when there is none.
size_t FindFolded(std::string_view hay, size_t from, std::string_view needle) {
    const size_t n = needle.size();
    if (hay.size() < n || from > hay.size() - n) {
        return npos;
    }
    const size_t last = hay.size() - n; // the last place the needle fits
    const char* p = hay.data();
    size_t i = from;
#if defined(__x86_64__)
    if (HasWide()) {
        if (const size_t at = FindWide(p, i, last, needle); at != npos) {
            return at;
        }
    }
#endif
#if defined(__SSE2__)
    if (const size_t at = FindNarrow(p, i, last, needle); at != npos) {
        return at;
    }
#endif
    for (; i <= last; ++i) {
        if (AsciiLower(p[i]) == needle.front() && EqualFolded(p + i, needle)) {
            return i;
        }
    }
    return npos;
}

// What the rows of one kind of line show that the line itself does not hold: words the grammar
// writes, and numbers it writes out (a frame, a render time as 00:01:23) that the line holds in
// another form. Everything else a row shows is a run of the line's own bytes, and any two such
// runs have a written word between them.
struct KindShape {
    std::string_view code;
    std::array<std::string_view, 4> words;
    bool numbers;
};
struct GrammarShape {
    size_t kindColumn;
    std::array<KindShape, 4> kinds;
};
// As JobLogRowInto writes the values: "Initialization", the message as it stands, "Frame %d
// completed by %s in %s.", "Server %s failed frame %d. %s"; the label is the time stamp.
constexpr GrammarShape kJobShape{0,
                                 {{{"INI", {"Initialization"}, false},
                                   {"INF", {}, false},
                                   {"PRG", {"Frame ", " completed by ", " in ", "."}, true},
                                   {"ERR", {"Server ", " failed frame ", ". "}, true}}}};
// As ServerLogRowInto writes them: the kind's word, then the message as it stands.
constexpr GrammarShape kServerShape{20,
                                    {{{"INF", {"Info: "}, false},
                                      {"ERR", {"Error: "}, false},
                                      {"WRN", {"Warning: "}, false},
                                      {"DBG", {"Debug: "}, false}}}};
constexpr std::string_view kErrorKind = "ERR";
// What a number written out is made of: digits, a minus sign, the colons of a duration.
constexpr std::string_view kNumberBytes = "0123456789-:";

const GrammarShape* ShapeOf(const LogGrammar& grammar) {
    if (grammar.shown == kJobLogGrammar.shown) {
        return &kJobShape;
    }
    if (grammar.shown == kServerLogGrammar.shown) {
        return &kServerShape;
    }
    return nullptr;
}

bool IsErrorKind(const GrammarShape& shape, std::string_view line) {
    return LogColumn(line, shape.kindColumn, kErrorKind.size()) == kErrorKind;
}

// Whether a match of `needle` in a row could take in part of `word`, written between other
// texts: one holds the other, or the end of one is the start of the other.
bool Touches(std::string_view word, std::string_view needle) {
    const std::string w = Folded(word);
    if (w.empty()) {
        return false;
    }
    if (w.find(needle) != npos || needle.find(w) != npos) {
        return true;
    }
    for (size_t k = 1; k < std::min(w.size(), needle.size()); ++k) {
        if (w.compare(w.size() - k, k, needle, 0, k) == 0 ||
            w.compare(0, k, needle, needle.size() - k, k) == 0) {
            return true;
        }
    }
    return false;
}

// How a text is looked for in the rows of one grammar: for each kind of line, whether its rows
// must all be parsed (the text could lie in what the row writes), or only those whose line
// holds the text. A grammar of no known shape has all its rows parsed.
struct Plan {
    const LogGrammar* grammar = nullptr;
    const GrammarShape* shape = nullptr;
    std::string_view needle;
    std::array<bool, 4> parseAll{};
    bool parseAny = true;

    bool ParsesAll(std::string_view line) const {
        if (shape == nullptr) {
            return true;
        }
        const std::string_view kind = LogColumn(line, shape->kindColumn, 3);
        for (size_t k = 0; k < shape->kinds.size(); ++k) {
            if (shape->kinds[k].code == kind) {
                return parseAll[k];
            }
        }
        return true;
    }
    // Whether the row of `line` may show the needle; Shows says for certain.
    bool Candidate(std::string_view line) const {
        return ParsesAll(line) || FindFolded(line, 0, needle) != npos;
    }
    bool Shows(std::string_view line, DetailRow& scratch) const {
        // the label is the time stamp, 19 characters at most: the list's cut never applies
        return grammar->row(line, scratch) && (FindFolded(scratch.label, 0, needle) != npos ||
                                               FindFolded(scratch.value, 0, needle) != npos);
    }
};

Plan MakePlan(const LogGrammar& grammar, std::string_view needle) {
    Plan plan;
    plan.grammar = &grammar;
    plan.needle = needle;
    plan.shape = ShapeOf(grammar);
    if (plan.shape == nullptr) {
        return plan;
    }
    const bool numeric = needle.find_first_of(kNumberBytes) != npos;
    plan.parseAny = false;
    for (size_t k = 0; k < plan.shape->kinds.size(); ++k) {
        const KindShape& kind = plan.shape->kinds[k];
        bool all = kind.numbers && numeric;
        for (std::string_view word : kind.words) {
            all = all || Touches(word, needle);
        }
        plan.parseAll[k] = all;
        plan.parseAny = plan.parseAny || all;
    }
    return plan;
}

uint64_t RowEnd(const LogIndex& index, size_t row) {
    return index.RowStart(row) + index.RowLength(row);
}

// One piece of the lines of the rows rowAt(i) to rowAt(count - 1), ascending: from the first
// byte of rowAt(i)'s line to the last of the latest row's whose line ends within kPiece bytes
// of it (a line is shorter than that), read into `buffer`. Returns one past the last position
// it holds, with the bytes and their offset in the file; 0 when they could not be read whole
// (the file was cut under us).
template <typename RowAt>
size_t ReadPiece(const LogIndex& index, size_t i, size_t count, RowAt rowAt,
                 std::vector<char>& buffer, std::string_view& bytes, uint64_t& base) {
    base = index.RowStart(rowAt(i));
    size_t lo = i + 1;
    size_t hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (RowEnd(index, rowAt(mid)) - base > kPiece) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    const auto size = static_cast<size_t>(RowEnd(index, rowAt(lo - 1)) - base);
    buffer.resize(std::max(buffer.size(), size));
    if (index.ReadBytes(base, buffer.data(), size) != static_cast<int64_t>(size)) {
        return 0;
    }
    bytes = std::string_view(buffer.data(), size);
    return lo;
}

// Each piece in turn, handed over with its offset and the first and one past the last position
// it holds. false when a piece could not be read.
template <typename RowAt, typename Piece>
bool ForEachPiece(const LogIndex& index, size_t count, RowAt rowAt, Piece piece) {
    std::vector<char> buffer;
    std::string_view bytes;
    uint64_t base = 0;
    for (size_t i = 0; i < count;) {
        const size_t end = ReadPiece(index, i, count, rowAt, buffer, bytes, base);
        if (end == 0) {
            return false;
        }
        piece(bytes, base, i, end);
        i = end;
    }
    return true;
}

std::string_view LineIn(const LogIndex& index, std::string_view bytes, uint64_t base, size_t row) {
    return bytes.substr(static_cast<size_t>(index.RowStart(row) - base), index.RowLength(row));
}

// The rows from `next` on, one piece of them: those that show the needle go to `rows`, and
// `next` moves past the piece. false when none was left or the piece could not be read.
bool SearchAllPiece(const LogIndex& index, const Plan& plan, std::vector<char>& buffer,
                    DetailRow& scratch, size_t& next, std::vector<int>& rows) {
    const size_t count = index.RowCount();
    if (next >= count) {
        return false;
    }
    std::string_view bytes;
    uint64_t base = 0;
    const size_t first = next;
    const size_t end = ReadPiece(
        index, first, count, [](size_t r) { return r; }, buffer, bytes, base);
    if (end == 0) {
        next = count;
        return false;
    }
    next = end;
    if (plan.parseAny) {
        for (size_t row = first; row < end; ++row) {
            const std::string_view l = LineIn(index, bytes, base, row);
            if (plan.Candidate(l) && plan.Shows(l, scratch)) {
                rows.push_back(static_cast<int>(row));
            }
        }
        return true;
    }
    // Only rows whose line holds the text can show it: the text is looked for in the piece as a
    // whole, and each place it stands is taken back to its row.
    const size_t n = plan.needle.size();
    size_t row = first;
    for (size_t at = 0; (at = FindFolded(bytes, at, plan.needle)) != npos;) {
        const uint64_t offset = base + at;
        while (row + 1 < end && index.RowStart(row + 1) <= offset) {
            ++row;
        }
        // a place that runs past the row's line lies in a line that makes no row
        if (offset + n <= RowEnd(index, row) &&
            plan.Shows(LineIn(index, bytes, base, row), scratch)) {
            rows.push_back(static_cast<int>(row));
        }
        if (++row >= end) {
            break;
        }
        at = static_cast<size_t>(index.RowStart(row) - base);
    }
    return true;
}

// The rows before[next] on, one piece of them, as SearchAllPiece.
bool SearchAmongPiece(const LogIndex& index, const Plan& plan, std::vector<char>& buffer,
                      DetailRow& scratch, const std::vector<int>& before, size_t& next,
                      std::vector<int>& rows) {
    if (next >= before.size()) {
        return false;
    }
    std::string_view bytes;
    uint64_t base = 0;
    auto rowAt = [&before](size_t i) { return static_cast<size_t>(before[i]); };
    const size_t first = next;
    const size_t end = ReadPiece(index, first, before.size(), rowAt, buffer, bytes, base);
    if (end == 0) {
        next = before.size();
        return false;
    }
    next = end;
    for (size_t i = first; i < end; ++i) {
        const std::string_view l = LineIn(index, bytes, base, rowAt(i));
        if (plan.Candidate(l) && plan.Shows(l, scratch)) {
            rows.push_back(before[i]);
        }
    }
    return true;
}

} // namespace

void LogSearch::Clear() {
    text_.clear();
    rows_.clear();
    before_.clear();
    mode_ = Mode::Done;
    next_ = 0;
    searched_ = 0;
}

bool LogSearch::Found(int row) const {
    return std::binary_search(rows_.begin(), rows_.end(), row);
}

void LogSearch::Start(const LogIndex& index, std::string_view text) {
    std::string folded = Folded(text);
    if (folded.empty()) {
        Clear();
        return;
    }
    const bool current = Done() && searched_ == index.RowCount();
    if (folded == text_ && (current || !Done())) {
        return;
    }
    const bool narrow = current && !text_.empty() && folded.find(text_) != npos;
    text_ = std::move(folded);
    next_ = 0;
    if (narrow) {
        before_ = std::move(rows_);
        mode_ = Mode::Narrow;
    } else {
        before_.clear();
        mode_ = Mode::All;
    }
    rows_.clear();
}

bool LogSearch::Continue(const LogIndex& index, const std::function<bool()>& goOn) {
    if (Done()) {
        return true;
    }
    const Plan plan = MakePlan(index.Grammar(), text_);
    DetailRow scratch;
    for (;;) {
        const bool more =
            mode_ == Mode::All
                ? SearchAllPiece(index, plan, buffer_, scratch, next_, rows_)
                : SearchAmongPiece(index, plan, buffer_, scratch, before_, next_, rows_);
        if (!more) {
            mode_ = Mode::Done;
            before_ = {};
            searched_ = index.RowCount();
            return true;
        }
        if (!goOn()) {
            return false;
        }
    }
}

void LogSearch::Find(const LogIndex& index, std::string_view text) {
    Start(index, text);
    Continue(index, [] { return true; });
}

void LogSearch::Grew(const LogIndex& index, size_t kept) {
    if (text_.empty()) {
        Clear();
        searched_ = index.RowCount();
        return;
    }
    switch (mode_) {
    case Mode::Narrow:
        // the rows the shorter text found may be gone: all of them looked at again
        before_ = {};
        rows_.clear();
        next_ = 0;
        break;
    case Mode::All:
        next_ = std::min(next_, kept);
        break;
    case Mode::Done:
        next_ = std::min(kept, searched_);
        break;
    }
    mode_ = Mode::All;
    rows_.erase(std::lower_bound(rows_.begin(), rows_.end(), static_cast<int>(next_)), rows_.end());
}

bool LogLineIsError(const LogGrammar& grammar, std::string_view line) {
    const GrammarShape* shape = ShapeOf(grammar);
    return shape != nullptr && IsErrorKind(*shape, line) && grammar.shown(line);
}

bool FindErrorRows(const LogIndex& index, size_t from, std::vector<int>& out) {
    const GrammarShape* shape = ShapeOf(index.Grammar());
    if (shape == nullptr || from >= index.RowCount()) {
        return true;
    }
    return ForEachPiece(
        index, index.RowCount() - from, [from](size_t i) { return from + i; },
        [&](std::string_view bytes, uint64_t base, size_t first, size_t end) {
            for (size_t row = from + first; row < from + end; ++row) {
                if (IsErrorKind(*shape, LineIn(index, bytes, base, row))) {
                    out.push_back(static_cast<int>(row));
                }
            }
        });
}

bool ForEachLogRow(const LogIndex& index, std::span<const int> rows,
                   const std::function<void(int row, std::string_view line)>& row) {
    return ForEachPiece(
        index, rows.size(), [rows](size_t i) { return static_cast<size_t>(rows[i]); },
        [&](std::string_view bytes, uint64_t base, size_t first, size_t end) {
            for (size_t i = first; i < end; ++i) {
                row(rows[i], LineIn(index, bytes, base, static_cast<size_t>(rows[i])));
            }
        });
}
