#include "log_cache.h"

#include "proto/log_lines.h"

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

constexpr size_t kMaxFileName = 250; // below NAME_MAX, with ".log" added

bool Ordinary(unsigned char c) {
    return c >= 0x20 && c != 0x7f && c != '/' && c != '\\' && c != '%';
}

// Whether `name` followed by ".log" is the cache file of some server.
bool IsServerLogName(std::string_view name) {
    uint32_t id = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at == name.size() || name[at++] != '.')) {
            return false;
        }
        uint32_t value = 0;
        size_t digits = 0;
        for (; at < name.size() && digits < 4 && name[at] >= '0' && name[at] <= '9'; ++digits) {
            value = value * 10 + static_cast<uint32_t>(name[at++] - '0');
        }
        if (digits == 0 || value > 255) {
            return false;
        }
        id = id << 8 | value;
    }
    // leading zeros ("010.0.0.1") read as a number but are not how a server's file is named
    return at == name.size() && ServerLogFileName(id) == std::string(name) + ".log";
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

} // namespace

std::string JobLogFileName(std::string_view jobName) {
    bool plain = !jobName.empty() && jobName != "." && jobName != ".." &&
                 jobName.size() <= kMaxFileName && !IsServerLogName(jobName);
    for (unsigned char c : jobName) {
        plain = plain && Ordinary(c);
    }
    if (plain) {
        return std::string(jobName) + ".log";
    }
    std::string escaped = jobName.empty() ? "%" : "";
    char hex[4];
    for (unsigned char c : jobName) {
        if (Ordinary(c)) {
            escaped += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    if (escaped == "." || escaped == ".." || IsServerLogName(escaped)) {
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(escaped[0]));
        escaped = hex + escaped.substr(1);
    }
    if (escaped.size() > kMaxFileName) {
        // "%H" starts no other form: ordinary names have no '%', escapes are %XX in hex
        char tail[24];
        std::snprintf(tail, sizeof tail, "%%H%016llx",
                      static_cast<unsigned long long>(Fnv1a(jobName)));
        escaped = escaped.substr(0, kMaxFileName - 18) + tail;
    }
    return escaped + ".log";
}

std::string ServerLogFileName(uint32_t serverId) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u.log", (serverId >> 24) & 0xFF,
                  (serverId >> 16) & 0xFF, (serverId >> 8) & 0xFF, serverId & 0xFF);
    return text;
}

int32_t CountLogLines(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return 0;
    }
    LogReadCounter counter;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        counter.Feed(std::string_view(buffer, n));
    }
    if (std::ferror(file.get())) {
        return 0; // a directory opens here but cannot be read
    }
    const int64_t reads = counter.Reads();
    return reads < 1 ? 1 : reads > INT32_MAX ? INT32_MAX : static_cast<int32_t>(reads);
}

void DeleteCacheFile(const std::string& path) {
    ::unlink(path.c_str()); // never rmdir, as remove() would for an empty directory
}
