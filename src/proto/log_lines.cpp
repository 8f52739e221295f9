#include "proto/log_lines.h"

#include <cstring>

void LogReadCounter::Feed(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const size_t room = kLogReadChars - pending_;
        const size_t span = left < room ? left : room;
        const void* nl = std::memchr(p, '\n', span);
        if (nl != nullptr) {
            const size_t used = static_cast<size_t>(static_cast<const char*>(nl) - p) + 1;
            ++complete_;
            pending_ = 0;
            p += used;
            left -= used;
        } else if (span == room) {
            ++complete_; // the read filled up before a line end
            pending_ = 0;
            p += span;
            left -= span;
        } else {
            pending_ += span;
            left = 0;
        }
    }
}

size_t OffsetAfterLogReads(std::string_view text, int64_t reads) {
    size_t at = 0;
    for (int64_t r = 0; r < reads && at < text.size(); ++r) {
        const size_t span = std::min(kLogReadChars, text.size() - at);
        const void* nl = std::memchr(text.data() + at, '\n', span);
        at += nl != nullptr
                  ? static_cast<size_t>(static_cast<const char*>(nl) - (text.data() + at)) + 1
                  : span;
    }
    return at;
}
