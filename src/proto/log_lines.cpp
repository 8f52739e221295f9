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

void LogReadCounter::Feed(std::string_view bytes) {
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
