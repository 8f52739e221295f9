#include "report_writer.h"

#include "details/log_grammar.h"
#include "net/log_cache.h"
#include "proto/log_lines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor, closed when it goes.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const bool closed = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t w = ::write(fd, text.data(), text.size());
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

constexpr std::string_view kEol = "\r\n";

int Saturated(int64_t n) {
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

void AppendNumber(std::string& out, int64_t n) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

// "%f": to_chars never looks at the locale, so the decimal point stays a point.
void AppendFixed(std::string& out, double v) {
    char text[400]; // room for the widest double in fixed notation
    out.append(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr);
}

void AppendTime(std::string& out, const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    out.append(text);
}

// The labels take 20 columns, so every value starts in column 21.
std::string& Label(std::string& out, std::string_view label) {
    out.append(label).append(label.size() < 20 ? 20 - label.size() : 0, ' ');
    return out;
}

void AppendLongHeader(std::string& out, const JobRecord& job) {
    out.append("Vantar Report File").append(kEol).append(kEol);
    Label(out, "Job:").append(FieldText(job.name)).append(kEol);
    const std::string_view submitter = JobSubmitter(job);
    if (!submitter.empty()) {
        Label(out, "Submitted by:").append(submitter).append(kEol);
    }
    out.append(kEol);
    Label(out, "State:").append(JobStateText(job.state)).append(kEol);
    const std::pair<std::string_view, int32_t> numbers[] = {
        {"Frame start:", job.firstFrame},   {"Frame end:", job.lastFrame},
        {"Every Nth frame:", job.everyNth}, {"Output Width:", job.width},
        {"Output Height:", job.height},
    };
    for (const auto& [label, value] : numbers) {
        AppendNumber(Label(out, label), value);
        out.append(kEol);
    }
    AppendFixed(Label(out, "Pixel Aspect Ratio:"), job.pixelAspect);
    out.append(kEol);
    // a height of 0 has no ratio; dividing by it would write "inf" or "nan"
    Label(out, "Image Aspect Ratio:");
    if (job.height == 0) {
        out.append("N/A");
    } else {
        AppendFixed(out, static_cast<double>(job.width) / static_cast<double>(job.height));
    }
    out.append(kEol).append(kEol);
    AppendTime(Label(out, "Job Submission:"), job.submitted);
    out.append(kEol);
    Label(out, "Job Started:");
    if (job.started.wYear == 0) {
        out.append("Not Started");
    } else {
        AppendTime(out, job.started);
    }
    out.append(kEol);
    Label(out, "Job Finished:");
    if (job.state == kJobComplete) {
        AppendTime(out, job.finished);
    } else {
        out.append("Not Finished");
    }
    out.append(kEol).append(kEol);
}

char DelimiterChar(int delimiter) {
    switch (delimiter) {
    case kReportDelimiterTab:
        return '\t';
    case kReportDelimiterComma:
        return ',';
    case kReportDelimiterSpace:
        return ' ';
    default:
        return '\0';
    }
}

void AppendColumnLine(std::string& out, char delimiter) {
    const char* const columns[] = {"DATE", "TIME", "FRAME", "ELAPSED", "MEMORY", "SERVER"};
    for (const char* c : columns) {
        if (c != columns[0]) {
            out.push_back(delimiter);
        }
        out.append(c);
    }
    out.append(kEol);
}

// --- one pass over a progress line ---

constexpr size_t kNoTag = std::string_view::npos;

// Where the tags of a progress line stand: the first occurrence of each, kNoTag for one that
// is missing. Every tag ends in a colon, and a colon ends at most one of them, so one pass over
// the line's colons finds all four.
struct TagPlaces {
    size_t frame = kNoTag;   // "FR:"
    size_t elapsed = kNoTag; // "TM:"
    size_t memory = kNoTag;  // "PH:"
    size_t server = kNoTag;  // "SR:"
};

// The colons among the `n` bytes at `p` (at most 64), bit i for p[i], and whether a NUL is
// among them. All 64 bytes are read when `padded` says they may be.
uint64_t Colons(const char* p, size_t n, bool padded, bool& nul) {
#if defined(__SSE2__)
    if (padded) {
        const __m128i colon = _mm_set1_epi8(':');
        const __m128i zero = _mm_setzero_si128();
        __m128i nuls = zero;
        uint64_t colons = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            colons |= static_cast<uint64_t>(
                          static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, colon))))
                      << (16 * k);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
        }
        const uint64_t inLine = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        nul = _mm_movemask_epi8(nuls) != 0 && (ByteMask(p, 64, '\0') & inLine) != 0;
        return colons & inLine;
    }
#endif
    (void)padded;
    nul = ByteMask(p, n, '\0') != 0;
    return ByteMask(p, n, ':');
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Bit i set for each of the 16 bytes at `p` that is a decimal digit.
unsigned Digits16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)))));
#else
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) {
        mask |= static_cast<unsigned>(p[k] >= '0' && p[k] <= '9') << k;
    }
    return mask;
#endif
}

unsigned Blanks16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i controls = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)),
                                           _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
#else
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) {
        mask |= static_cast<unsigned>(IsBlank(p[k])) << k;
    }
    return mask;
#endif
}

// Two letters as they stand in memory, the first in the low byte.
constexpr uint16_t Pair(char a, char b) {
    return static_cast<uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b)
                                                                     << 8);
}

// The slots of the four tags, and one for the colon of anything else.
enum : uint8_t { kSlotFrame, kSlotElapsed, kSlotMemory, kSlotServer, kSlotNone };
constexpr unsigned kSlots = kSlotNone + 1;

// The slot of each two letters before a colon, as they stand in memory: one look-up a colon.
struct SlotTable {
    uint8_t slot[1 << 16];
    constexpr SlotTable() : slot() {
        for (uint8_t& s : slot) {
            s = kSlotNone;
        }
        slot[Pair('F', 'R')] = kSlotFrame;
        slot[Pair('T', 'M')] = kSlotElapsed;
        slot[Pair('P', 'H')] = kSlotMemory;
        slot[Pair('S', 'R')] = kSlotServer;
    }
};
constexpr SlotTable kSlotTable;

// Cuts `line` at its first NUL, as text ends there, and finds its tags in the same pass over it.
// `padded`: 64 readable bytes follow the line.
TagPlaces CutAndFindTags(std::string_view& line, bool padded) {
    TagPlaces tags;
    size_t* const places[kSlots] = {&tags.frame, &tags.elapsed, &tags.memory, &tags.server,
                                    nullptr};
    int missing = 4;
    size_t end = line.size();
    for (size_t base = 0; base < end; base += 64) {
        bool nul = false;
        uint64_t colons = Colons(line.data() + base, std::min<size_t>(end - base, 64), padded, nul);
        if (nul) {
            end = line.find('\0', base);
            const size_t before = end - base; // the colons before it
            colons &= before >= 64 ? ~uint64_t{0} : (uint64_t{1} << before) - 1;
        }
        if (base == 0) {
            colons &= ~uint64_t{3}; // a tag needs its two letters before the colon
        }
        for (; colons != 0 && missing > 0; colons &= colons - 1) {
            const size_t at = base + static_cast<size_t>(__builtin_ctzll(colons)) - 2;
            uint16_t letters;
            std::memcpy(&letters, line.data() + at, 2);
            size_t* const tag = places[kSlotTable.slot[letters]];
            if (tag != nullptr && *tag == kNoTag) {
                *tag = at;
                --missing;
            }
        }
    }
    line = line.substr(0, end);
    return tags;
}

// The number after the tag at `at` as TagNumber reads it (0 for a missing tag), held at the int
// range.
int NumberAt(std::string_view line, size_t at) {
    return at == kNoTag ? 0 : Saturated(TagNumber(line.substr(at), line.substr(at, 3)));
}

// The first whitespace-delimited word after "SR:" at `at`. The log tab takes the word that
// starts right after the tag; a report names the server even when a blank stands before it.
std::string_view ServerWordAt(std::string_view line, size_t at, bool padded) {
    if (at == kNoTag) {
        return {};
    }
    size_t begin = at + 3;
    while (begin < line.size() && IsBlank(line[begin])) {
        ++begin;
    }
    size_t end = begin;
    if (padded) {
        for (unsigned blanks = 0; end < line.size() && blanks == 0; end += 16) {
            blanks = Blanks16(line.data() + end);
            if (blanks != 0) {
                end += static_cast<size_t>(__builtin_ctz(blanks));
                break;
            }
        }
        end = std::min(end, line.size());
    } else {
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
    }
    return line.substr(begin, end - begin);
}

// A number of a record line as the report writes it. The digits that follow the tag are
// written as they stand when they are what writing their value gives (no sign, no blank, no
// leading zero, few enough to fit an int); any other text is read as TagNumber reads it and
// the value written.
struct NumberField {
    std::string_view digits; // empty: write `value`
    int value = 0;
};

// Sets `out` member by member: a whole field built elsewhere and copied would be read back just
// after being written in parts, and wait for those writes.
void ReadNumberField(std::string_view line, size_t at, bool padded, NumberField& out) {
    out.digits = {};
    out.value = 0;
    if (at == kNoTag) {
        return;
    }
    const size_t begin = at + 3;
    size_t count = 0;
    if (padded) {
        count = static_cast<size_t>(__builtin_ctz(~Digits16(line.data() + begin)));
        count = std::min(count, line.size() - begin);
    } else {
        while (begin + count < line.size() && count < 10 && line[begin + count] >= '0' &&
               line[begin + count] <= '9') {
            ++count;
        }
    }
    if (count > 0 && count < 10 && (line[begin] != '0' || count == 1)) {
        out.digits = line.substr(begin, count);
    } else {
        out.value = NumberAt(line, at);
    }
}

// One progress line in the fields of its record line. The views point into the line.
struct ProgressFields {
    std::string_view date;
    std::string_view time;
    NumberField frame;
    NumberField elapsed;
    NumberField memory;
    std::string_view server;
};

// The fields of a line that begins with "PRG", or false. The line ends at its first NUL, as text
// does. `padded`: 64 readable bytes follow the line.
bool ReadProgressFields(std::string_view line, bool padded, ProgressFields& out) {
    if (line.size() < 3 || line[0] != 'P' || line[1] != 'R' || line[2] != 'G') {
        return false; // a NUL among the first three is no "PRG" either
    }
    const TagPlaces tags = CutAndFindTags(line, padded);
    out.date = LogColumn(line, kJobLogDate, kJobLogDateLength);
    out.time = LogColumn(line, kJobLogTime, kJobLogTimeLength);
    ReadNumberField(line, tags.frame, padded, out.frame);
    ReadNumberField(line, tags.elapsed, padded, out.elapsed);
    ReadNumberField(line, tags.memory, padded, out.memory);
    out.server = ServerWordAt(line, tags.server, padded);
    return true;
}

// The record lines of a report, written into one buffer that goes to the file whenever it
// fills. Fields are copied 16 bytes at a time: the log's text they come from is padded, and
// the buffer keeps room beyond a record.
class RecordWriter {
  public:
    RecordWriter(char delimiter, bool quotes) : delimiter_(delimiter), quotes_(quotes) {
        buffer_.resize(kFlushAt + kRecordRoom);
    }
    // `flush` takes each block that is full.
    template <typename Flush>
    void Add(const ProgressFields& f, Flush&& flush) {
        char* o = buffer_.data() + used_;
        Text(o, f.date);
        *o++ = delimiter_;
        Text(o, f.time);
        *o++ = delimiter_;
        Number(o, f.frame);
        *o++ = delimiter_;
        Number(o, f.elapsed);
        *o++ = delimiter_;
        Number(o, f.memory);
        *o++ = delimiter_;
        Text(o, f.server.substr(0, kLogTextLimit));
        *o++ = '\r';
        *o++ = '\n';
        Commit(o, flush);
    }
    std::string_view Rest() const { return {buffer_.data(), used_}; }
    void Clear() { used_ = 0; }

    char Delimiter() const { return delimiter_; }
    // Where the next record goes, for a writer that puts it there itself and then commits it.
    char* End() { return buffer_.data() + used_; }
    // Records that reach past this make a whole block.
    const char* Full() const { return buffer_.data() + kFlushAt; }
    // Takes in the records up to `o`, and hands a whole block to `flush` when there is one.
    template <typename Flush>
    void Commit(char* o, Flush&& flush) {
        used_ = static_cast<size_t>(o - buffer_.data());
        if (used_ >= kFlushAt) {
            // whole blocks, so that every write fills the file's pages whole
            flush(std::string_view(buffer_.data(), kFlushAt));
            used_ -= kFlushAt;
            std::memcpy(buffer_.data(), buffer_.data() + kFlushAt, used_);
        }
    }

  private:
    static constexpr size_t kFlushAt = 1 << 16;
    // the longest record: 10 + 8 + 3 * 11 + 127 characters, quotes, delimiters, the line end,
    // and what a 16-byte copy writes beyond
    static constexpr size_t kRecordRoom = 512;

    void Text(char*& o, std::string_view text) const {
        if (quotes_) {
            *o++ = '"';
        }
        for (size_t at = 0; at < text.size(); at += 16) {
            std::memcpy(o + at, text.data() + at, 16);
        }
        o += text.size();
        if (quotes_) {
            *o++ = '"';
        }
    }
    void Number(char*& o, const NumberField& n) const {
        if (!n.digits.empty()) {
            Text(o, n.digits);
            return;
        }
        if (quotes_) {
            *o++ = '"';
        }
        o = std::to_chars(o, o + 16, n.value).ptr;
        if (quotes_) {
            *o++ = '"';
        }
    }

    std::vector<char> buffer_;
    size_t used_ = 0;
    char delimiter_;
    bool quotes_;
};

// --- progress lines of at most kShortLine characters ---
//
// Most progress lines are short. The line feeds, colons and NULs of a read of the log are found
// 32 or 64 bytes at a time, a few kilobytes ahead of the lines being read, and a short line's
// tags are taken from the two words of colons that cover it, one table look-up a colon, with no
// search for each tag. A line near a NUL, a longer one or a piece of one goes the way above.

constexpr size_t kShortLine = 128;

bool useVectorScan = true;

#if defined(__x86_64__)
#define OVRA_REPORT_AVX2 1
// The words of ReadMasks for the `words` times 64 bytes at `p`, 32 bytes at a time. Written
// without lambdas: they would not take the function's instruction set.
__attribute__((target("avx2"))) void FindWordsAvx2(const char* p, size_t words, uint64_t* lineFeeds,
                                                   uint64_t* colons, uint64_t* nuls) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i beforeA = _mm256_set1_epi8('A' - 1);
    const __m256i afterZ = _mm256_set1_epi8('Z' + 1);
    for (size_t k = 0; k < words; ++k) {
        uint64_t l = 0;
        uint64_t c = 0;
        uint64_t z = 0;
        for (int j = 0; j < 2; ++j) {
            const char* q = p + 64 * k + 32 * j;
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
            const __m256i upper = _mm256_and_si256(_mm256_cmpgt_epi8(before, beforeA),
                                                   _mm256_cmpgt_epi8(afterZ, before));
            const unsigned shift = 32 * static_cast<unsigned>(j);
            l |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)))}
                 << shift;
            c |= uint64_t{static_cast<uint32_t>(
                     _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v, colon), upper)))}
                 << shift;
            z |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)))}
                 << shift;
        }
        lineFeeds[k] = l;
        colons[k] = c;
        nuls[k] = z;
    }
}
#endif

// Bit i of word k for byte 64 * k + i of one read of the log: its line feeds, the colons that
// follow a capital letter (every tag ends in one) and its NULs. Three zero words follow the
// last, so that the words of a short line starting anywhere in the read can be read.
class ReadMasks {
  public:
    // Masks for the `n` bytes at `p`, which have one readable byte before them and 64 after
    // them; none are found yet.
    void Start(const char* p, size_t n) {
        p_ = p;
        n_ = n;
        words_ = (n + 63) / 64;
        found_ = 0;
        lineFeeds_.resize(words_ + 3);
        colons_.resize(words_ + 3);
        nuls_.resize(words_ + 3);
        for (size_t k = words_; k < words_ + 3; ++k) {
            lineFeeds_[k] = colons_[k] = nuls_[k] = 0;
        }
    }
    // Finds the words before word `end`. A read is taken in parts of a few kilobytes, each found
    // just before its lines are read, so that its bytes are still in the nearest cache then.
    void FindUpTo(size_t end) {
        end = std::min(end, words_);
        if (end <= found_) {
            return;
        }
#if defined(OVRA_REPORT_AVX2)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && useVectorScan) {
            FindWordsAvx2(p_ + 64 * found_, end - found_, lineFeeds_.data() + found_,
                          colons_.data() + found_, nuls_.data() + found_);
        } else
#endif
        {
            for (size_t k = found_; k < end; ++k) {
                const char* q = p_ + 64 * k;
                const size_t have = std::min<size_t>(n_ - 64 * k, 64);
                lineFeeds_[k] = ByteMask(q, have, '\n');
                uint64_t colon = ByteMask(q, have, ':');
                for (uint64_t m = colon; m != 0; m &= m - 1) {
                    const char before = q[__builtin_ctzll(m) - 1];
                    if (before < 'A' || before > 'Z') {
                        colon &= ~(m & -m);
                    }
                }
                colons_[k] = colon;
                nuls_[k] = ByteMask(q, have, '\0');
            }
        }
        if (end == words_ && n_ % 64 != 0) { // the padding after the last byte is no part of it
            const uint64_t in = (uint64_t{1} << (n_ % 64)) - 1;
            lineFeeds_[words_ - 1] &= in;
            colons_[words_ - 1] &= in;
            nuls_[words_ - 1] &= in;
        }
        found_ = end;
    }
    const std::vector<uint64_t>& LineFeeds() const {
        return lineFeeds_;
    }
    // The colons among the 64 bytes from byte `at`, bit i for byte at + i.
    uint64_t Colons(size_t at) const {
        const size_t k = at / 64;
        const unsigned r = at % 64;
        return colons_[k] >> r | (colons_[k + 1] << 1) << (63 - r);
    }
    // Whether a NUL may stand among the kShortLine bytes from byte `at`.
    bool NulNear(size_t at) const {
        const size_t k = at / 64;
        return (nuls_[k] | nuls_[k + 1] | nuls_[k + 2]) != 0;
    }

  private:
    const char* p_ = nullptr;
    size_t n_ = 0;
    size_t words_ = 0;
    size_t found_ = 0;
    std::vector<uint64_t> lineFeeds_;
    std::vector<uint64_t> colons_;
    std::vector<uint64_t> nuls_;
};

constexpr uint32_t kNoShortTag = UINT32_MAX;

// The tags of the short line of `length` characters at `line`, by slot: the first occurrence of
// each, kNoShortTag for one that is missing. `low` holds the colons of its first 64 bytes,
// `high` those of the next 64, both read past its end.
void FindShortTags(const char* line, size_t length, uint64_t low, uint64_t high,
                   uint32_t (&tags)[kSlots]) {
    low &= length >= 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
    high &= length >= 128 ? ~uint64_t{0} : length <= 64 ? 0 : (uint64_t{1} << (length - 64)) - 1;
    low &= ~uint64_t{3}; // a tag needs its two letters before the colon
    std::fill(std::begin(tags), std::end(tags), kNoShortTag);
    // the first of each tag is the one that stays: a colon takes its slot only from a later one
    auto take = [&](uint64_t colons, const char* base) {
        for (; colons != 0; colons &= colons - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(colons));
            uint16_t letters;
            std::memcpy(&letters, base + bit - 2, 2);
            uint32_t& tag = tags[kSlotTable.slot[letters]];
            tag = std::min(tag, static_cast<uint32_t>(base + bit - 2 - line));
        }
    };
    take(low, line);
    take(high, line + 64);
}

// The server word of a short line whose "SR:" stands at `at`: the first word after it and any
// blanks before that word. The line end after the line (a CR or an LF) is a blank, and so ends
// the word that reaches it.
std::string_view ShortServer(const char* line, size_t length, uint32_t at) {
    if (at == kNoShortTag) {
        return {line, 0}; // its 16 bytes are copied all the same
    }
    size_t begin = at + 3;
    unsigned blanks = Blanks16(line + begin);
    if ((blanks & 1) != 0) { // blanks before the word: the rare case
        while (begin < length && IsBlank(line[begin])) {
            ++begin;
        }
        blanks = Blanks16(line + begin);
    }
    size_t end = begin;
    while (blanks == 0) {
        end += 16;
        blanks = Blanks16(line + end);
    }
    end += static_cast<size_t>(__builtin_ctz(blanks));
    return {line + begin, end - begin};
}

// The parts of a short record, each written at `o` and returning the end of what it wrote. They
// take the place as a value and give it back: a place that lambdas shared by reference was kept
// in memory, and every character stored could have changed it.
template <bool kQuotes>
char* Quote(char* o) {
    if constexpr (kQuotes) {
        *o++ = '"';
    }
    return o;
}

// The `count` characters of a line of `length` from column `from`, fewer when it stops sooner.
template <bool kQuotes>
char* ShortColumn(char* o, const char* line, size_t length, size_t from, size_t count,
                  char delimiter) {
    o = Quote<kQuotes>(o);
    std::memcpy(o, line + from, 16);
    if (length >= from + count) {
        o += count;
    } else { // a line that stops inside its time stamp
        o += length > from ? length - from : 0;
    }
    o = Quote<kQuotes>(o);
    *o = delimiter;
    return o + 1;
}

// The number after the tag at `at` of a short line; the line end after it is no digit.
template <bool kQuotes>
[[gnu::always_inline]] inline char* ShortNumber(char* o, const char* line, size_t length,
                                                uint32_t at, char delimiter) {
    o = Quote<kQuotes>(o);
    if (at == kNoShortTag) {
        *o++ = '0';
    } else {
        // the digits as they stand when they are what writing their value gives: one to nine
        // digits, and a leading zero only when it is the number 0
        const char* digits = line + at + 3;
        const size_t count = static_cast<size_t>(__builtin_ctz(~Digits16(digits)));
        if (count - 1 < (digits[0] == '0' ? size_t{1} : size_t{9})) {
            std::memcpy(o, digits, 16);
            o += count;
        } else {
            o = std::to_chars(o, o + 16, NumberAt(std::string_view(line, length), at)).ptr;
        }
    }
    o = Quote<kQuotes>(o);
    *o = delimiter;
    return o + 1;
}

// Writes the record of the short progress line of `length` characters at `line` at `o`, and
// returns its end.
template <bool kQuotes>
char* ShortRecord(char* o, const char* line, size_t length, const uint32_t (&tags)[kSlots],
                  std::string_view server, char delimiter) {
    o = ShortColumn<kQuotes>(o, line, length, kJobLogDate, kJobLogDateLength, delimiter);
    o = ShortColumn<kQuotes>(o, line, length, kJobLogTime, kJobLogTimeLength, delimiter);
    o = ShortNumber<kQuotes>(o, line, length, tags[kSlotFrame], delimiter);
    o = ShortNumber<kQuotes>(o, line, length, tags[kSlotElapsed], delimiter);
    o = ShortNumber<kQuotes>(o, line, length, tags[kSlotMemory], delimiter);
    o = Quote<kQuotes>(o);
    const size_t shown = std::min(server.size(), kLogTextLimit);
    std::memcpy(o, server.data(), 16);
    for (size_t at = 16; at < shown; at += 16) {
        std::memcpy(o + at, server.data() + at, 16);
    }
    o = Quote<kQuotes>(o + shown);
    o[0] = '\r';
    o[1] = '\n';
    return o + 2;
}

bool BeginsWithPrg(const char* line) {
    uint32_t first;
    std::memcpy(&first, line, 4);
    return (first & 0xFFFFFF) == (Pair('P', 'R') | uint32_t{'G'} << 16);
}

constexpr uint64_t kToTheEnd = UINT64_MAX;

// How a reading of the log ended: at the end it was given, or at the log's end (or a read error,
// which ends the log as its end would).
enum class ReadingEnd { Reached, LogEnded };

// A reader's buffer, kept from one part of a log to the next.
struct ReadBuffer {
    static constexpr size_t kRead = 1 << 18; // parsed while the read left it in the cache
    static constexpr size_t kPad = 64;
    // a piece begun in the last read is moved to the front before the next; a byte before the
    // front is read for the colons there
    std::vector<char> storage = std::vector<char>(1 + kLogLinePiece + kRead + kPad, '\0');
    ReadMasks masks;
};

// Writes to `records` the records of the lines of the log at `fd` that begin at `begin` (a line's
// start) or after it and before `end`; the last of them is read to its end wherever that is.
// Lines are taken as ReadLogLines takes them (a line, its line end and a CR before it cut off; at
// most kLogLinePiece characters), in large reads. Stops early once `stop` is set.
template <bool kQuotes, typename Flush>
ReadingEnd AddRecords(int fd, uint64_t begin, uint64_t end, const std::string* filter,
                      RecordWriter& records, const std::atomic<bool>& stop, Flush&& flush,
                      ReadBuffer& read) {
    constexpr size_t kRead = ReadBuffer::kRead;
    constexpr size_t kPad = ReadBuffer::kPad;
    constexpr size_t kBeyond = 4096; // read past `end` at first, for the line that crosses it
    char* const buffer = read.storage.data() + 1;
    ReadMasks& masks = read.masks;
    ProgressFields fields;
    const char delimiter = records.Delimiter();
    const char* const full = records.Full();
    char* o = records.End(); // the short lines' records are put here, and committed when full
    auto other = [&](std::string_view line) {
        if (ReadProgressFields(line, true, fields) &&
            (filter == nullptr || fields.server == *filter)) {
            records.Commit(o, flush);
            records.Add(fields, flush);
            o = records.End();
        }
    };
    uint64_t base = begin;      // where in the log buffer[0] stands
    uint64_t lineBegin = begin; // where the line being read begins
    size_t kept = 0;
    auto reached = [&] {
        records.Commit(o, flush);
        return ReadingEnd::Reached;
    };
    while (!stop.load(std::memory_order_relaxed)) {
        const uint64_t at = base + kept;
        size_t want = kRead;
        if (end != kToTheEnd) {
            want = at < end ? std::min<uint64_t>(end - at + kBeyond, kRead) : kBeyond;
        }
        int64_t n = ReadFileAt(fd, buffer + kept, want, at);
        if (n < 0) {
            n = 0; // as at the end: what was read is reported
        }
        const size_t have = kept + static_cast<size_t>(n);
        const char* const text = buffer;
        std::memset(buffer + have, 0, kPad);
        masks.Start(text, have);
        size_t from = 0;
        auto piece = [&](size_t length) {
            // a line end, and a CR before it, are not part of the line (LogPieceLine)
            size_t last = from + length;
            if (text[last - 1] == '\n') {
                --last;
                if (last > from && text[last - 1] == '\r') {
                    --last;
                }
            }
            other(std::string_view(text + from, last - from));
            from += length;
        };
        const std::vector<uint64_t>& lineFeeds = masks.LineFeeds();
        constexpr size_t kPart = 128; // words of masks found at a time: 8 KB of the log
        for (size_t k = 0; 64 * k < have; ++k) {
            if (k % kPart == 0) {
                // the lines that end in this part, and the two words of colons after each start
                masks.FindUpTo(k + kPart + 3);
            }
            for (uint64_t mask = lineFeeds[k]; mask != 0; mask &= mask - 1) {
                if (lineBegin >= end) {
                    return reached();
                }
                const size_t lf = 64 * k + static_cast<size_t>(__builtin_ctzll(mask));
                while (lf - from >= kLogLinePiece) {
                    piece(kLogLinePiece);
                }
                const size_t start = from;
                const size_t length = lf - start - (lf > start && text[lf - 1] == '\r');
                from = lf + 1;
                lineBegin = base + from;
                const char* const line = text + start;
                if (length < 3 || !BeginsWithPrg(line)) {
                    continue;
                }
                if (length > kShortLine || masks.NulNear(start)) {
                    other(std::string_view(line, length));
                    continue;
                }
                uint32_t tags[kSlots];
                FindShortTags(line, length, masks.Colons(start), masks.Colons(start + 64), tags);
                const std::string_view server = ShortServer(line, length, tags[kSlotServer]);
                if (filter != nullptr && server != *filter) {
                    continue;
                }
                o = ShortRecord<kQuotes>(o, line, length, tags, server, delimiter);
                if (o >= full) {
                    records.Commit(o, flush);
                    o = records.End();
                }
            }
        }
        if (lineBegin >= end) {
            return reached();
        }
        while (have - from >= kLogLinePiece) {
            piece(kLogLinePiece);
        }
        if (n == 0 && from < have) {
            piece(have - from); // the last line, without its line end
        }
        records.Commit(o, flush);
        o = records.End();
        if (n == 0) {
            return ReadingEnd::LogEnded;
        }
        kept = have - from;
        std::memmove(buffer, buffer + from, kept);
        base += from;
    }
    return ReadingEnd::LogEnded;
}

// The first line start of the log at `fd` at `at` (> 0) or after it and before `limit`, found
// from the line feed before it: `limit` when there is none. nullopt for a read error.
std::optional<uint64_t> FirstLineStart(int fd, uint64_t at, uint64_t limit) {
    char block[4096];
    for (uint64_t from = at - 1; from + 1 < limit;) {
        const int64_t n = ReadFileAt(fd, block, sizeof block, from);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return limit; // the log ends first
        }
        if (const void* lf = std::memchr(block, '\n', static_cast<size_t>(n))) {
            return std::min(limit,
                            from + 1 + static_cast<uint64_t>(static_cast<const char*>(lf) - block));
        }
        from += static_cast<uint64_t>(n);
    }
    return limit;
}

// The records of the whole log at `fd`, as AddRecords writes them, read by this thread alone and
// handed to `write` a block at a time.
template <bool kQuotes, typename Write>
void AddRecordsWhole(int fd, const std::string* filter, char delimiter,
                     const std::atomic<bool>& failed, Write&& write) {
    ReadBuffer read;
    RecordWriter records(delimiter, kQuotes);
    AddRecords<kQuotes>(fd, 0, kToTheEnd, filter, records, failed, write, read);
    write(records.Rest());
}

int DefaultReportWorkers() {
    // a few cores are enough to keep up with the disk; more would only crowd the machine
    return static_cast<int>(std::min(std::thread::hardware_concurrency(), 4u));
}
int reportWorkers = DefaultReportWorkers();
// Large enough that a part's hand-over (a wake of a sleeping thread) costs little beside it.
constexpr size_t kDefaultPartBytes = size_t{2} << 20;
size_t reportPartBytes = kDefaultPartBytes;

// The records of the whole log at `fd` (of `size` bytes when it was opened), as AddRecords writes
// them from its start, handed to `write` in order. The log is cut into parts at the first line
// start after each multiple of reportPartBytes; workers read and parse the parts, a few ahead of
// the one being written here, each into its own buffer, while this thread writes them out in
// order. A part whose reading ended the log (its end or a read error) is the last one written.
template <bool kQuotes, typename Write>
void AddRecordsInParts(int fd, uint64_t size, const std::string* filter, char delimiter,
                       const std::atomic<bool>& failed, Write&& write) {
    const size_t parts = static_cast<size_t>(size / reportPartBytes + 1);
    const size_t window = 2 * static_cast<size_t>(reportWorkers); // parts done or under way
    struct Slot {
        std::string text;
        size_t part = SIZE_MAX; // the part it holds once done
        bool ended = false;
        std::exception_ptr error;
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable partDone;
    std::condition_variable slotFree;
    std::atomic<bool> stop = false; // the workers' end: the writing is over
    size_t next = 0;                // the next part a worker takes
    size_t written = 0;             // the parts written
    auto work = [&] {
        ReadBuffer read;
        RecordWriter records(delimiter, kQuotes);
        for (;;) {
            size_t part;
            {
                std::unique_lock lock(mutex);
                slotFree.wait(
                    lock, [&] { return stop.load() || next >= parts || next < written + window; });
                if (stop.load() || next >= parts) {
                    return;
                }
                part = next++;
            }
            Slot& slot = slots[part % window];
            bool ended = false;
            try {
                auto keep = [&](std::string_view block) { slot.text.append(block); };
                const uint64_t from = part * reportPartBytes;
                const uint64_t to = part + 1 == parts ? kToTheEnd : from + reportPartBytes;
                const std::optional<uint64_t> begin =
                    part == 0 ? std::optional<uint64_t>(0) : FirstLineStart(fd, from, to);
                if (!begin) {
                    ended = true;
                } else if (*begin < to) {
                    records.Clear();
                    ended = AddRecords<kQuotes>(fd, *begin, to, filter, records, stop, keep,
                                                read) == ReadingEnd::LogEnded;
                    keep(records.Rest());
                }
            } catch (...) {
                slot.error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex);
                slot.ended = ended;
                slot.part = part;
            }
            partDone.notify_all();
        }
    };
    std::vector<std::thread> workers;
    auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        slotFree.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        for (int i = 0; i < reportWorkers; ++i) {
            workers.emplace_back(work);
        }
    } catch (const std::system_error&) {
        if (workers.empty()) { // no thread to be had: read it here
            AddRecordsWhole<kQuotes>(fd, filter, delimiter, failed, write);
            return;
        }
    }
    std::exception_ptr error;
    for (size_t part = 0; part < parts && !failed; ++part) {
        Slot& slot = slots[part % window];
        {
            std::unique_lock lock(mutex);
            partDone.wait(lock, [&] { return slot.part == part; });
        }
        if (slot.error) {
            error = slot.error;
            break;
        }
        write(slot.text);
        const bool ended = slot.ended;
        slot.text.clear();
        {
            const std::lock_guard lock(mutex);
            written = part + 1;
        }
        slotFree.notify_one(); // one slot is free: one worker can go on
        if (ended) {
            break;
        }
    }
    finish();
    if (error) {
        std::rethrow_exception(error);
    }
}

// Takes away what was written of a report that could not be written whole, when `path` still
// leads to the regular file opened as `opened` (through a symbolic link, the file it names).
// Anything else there, a device such as /dev/full above all, is left alone.
void RemovePartialReport(const std::string& path, const struct stat& opened) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    struct stat now {};
    if (!ec && ::lstat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        now.st_dev == opened.st_dev && now.st_ino == opened.st_ino) {
        ::unlink(target.c_str());
    }
}

} // namespace

std::optional<ProgressEntry> ReadProgressEntry(std::string_view line) {
    ProgressFields f;
    if (!ReadProgressFields(line, false, f)) {
        return std::nullopt;
    }
    auto value = [&](const NumberField& n) {
        if (n.digits.empty()) {
            return n.value;
        }
        int v = 0;
        std::from_chars(n.digits.data(), n.digits.data() + n.digits.size(), v);
        return v;
    };
    return ProgressEntry{f.date,           f.time,          value(f.frame),
                         value(f.elapsed), value(f.memory), f.server};
}

void UseVectorByteScan(bool use) {
    useVectorScan = use;
}

void SplitReportReading(int workers, size_t partBytes) {
    reportWorkers = workers > 0 ? workers : DefaultReportWorkers();
    reportPartBytes = partBytes > 0 ? partBytes : kDefaultPartBytes;
}

ReportResult WriteReport(const std::string& logPath, const std::string& outputPath,
                         const JobRecord& job, const ReportChoices& choices,
                         const std::optional<std::string>& serverFilter) {
    const Fd logFd(::open(logPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (logFd.Get() < 0) {
        return ReportResult::LogUnreadable;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(logPath, outputPath, ec)) {
        return ReportResult::OutputUncreatable;
    }
    Fd out(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.Get() < 0) {
        return ReportResult::OutputUncreatable;
    }
    struct stat opened {};
    const bool regular = ::fstat(out.Get(), &opened) == 0 && S_ISREG(opened.st_mode);

    std::atomic<bool> failed = false;
    auto write = [&](std::string_view text) {
        if (!failed && !WriteAll(out.Get(), text)) {
            failed = true; // a full disk: the rest is not written, nor read
        }
    };
    std::string head;
    if (choices.headerType == kReportHeaderLong) {
        AppendLongHeader(head, job);
    }
    if (const char delimiter = DelimiterChar(choices.delimiter); delimiter != '\0') {
        AppendColumnLine(head, delimiter);
        write(head);
        const std::string* filter = serverFilter ? &*serverFilter : nullptr;
        struct stat log {};
        const uint64_t size =
            ::fstat(logFd.Get(), &log) == 0 ? static_cast<uint64_t>(log.st_size) : 0;
        auto records = [&]<bool kQuotes>() {
            if (reportWorkers > 1 && size >= 2 * reportPartBytes) {
                AddRecordsInParts<kQuotes>(logFd.Get(), size, filter, delimiter, failed, write);
            } else {
                AddRecordsWhole<kQuotes>(logFd.Get(), filter, delimiter, failed, write);
            }
        };
        if (choices.useQuotes) {
            records.template operator()<true>();
        } else {
            records.template operator()<false>();
        }
    } else {
        write(head);
    }
    // the report has reached the file only when its close succeeds as well
    failed = !out.Close() || failed;
    if (failed) {
        if (regular) {
            RemovePartialReport(outputPath, opened);
        }
        return ReportResult::OutputUnwritable;
    }
    return ReportResult::Written;
}
