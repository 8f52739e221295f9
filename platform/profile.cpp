#include "profile.h"

#include "ascii.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A section header "[name]": the name, or false.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return false;
    }
    size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return false;
    }
    name = Trim(line.substr(1, close - 1));
    return true;
}

// A "key=value" line: the trimmed key and value, or false.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// The whole file, when it is a regular one. A settings path that names a named pipe, a
// directory or a device reads as a missing file: such a thing is never opened in a way that can
// wait (a pipe without a writer would stop the program before its window appears), and it is
// never replaced either (ReplaceFileContents).
std::string ReadRegularFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {}; // looked at first, so a pipe's writer never sees a reader come and go
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) { // it may have been swapped since
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    close(fd);
    return text;
}

std::vector<std::string> ReadLines(const std::string& path) {
    const std::string text = ReadRegularFile(path);
    std::vector<std::string> lines;
    // a line break ends a line; text after the last one is a line of its own
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::string Clean(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

// The file a path names once its symbolic links are followed (the target may not exist yet).
std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0) {
            return at;
        }
        std::string next(target, static_cast<size_t>(n));
        if (next.empty() || next.front() != '/') {
            const size_t slash = at.find_last_of('/');
            next = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + next;
        }
        at = next;
    }
    return at;
}

// Temporary files are "<name>.tmp-XXXXXX" beside the file. One left by a crash is removed at
// the next save; a fresh one may be another instance's save under way.
void RemoveStaleTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path file(target);
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !e.is_regular_file(ec)) {
            continue;
        }
        const auto age = fs::file_time_type::clock::now() - e.last_write_time(ec);
        if (!ec && age > std::chrono::seconds(60)) {
            fs::remove(e.path(), ec);
        }
    }
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}

} // namespace

bool ReplaceFileContents(const std::string& path, const std::string& text) {
    const std::string target = FollowLinks(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
                   access(target.c_str(), W_OK) != 0)) {
        return false; // not a regular file, or read-only: left as it is
    }
    RemoveStaleTemporaries(target);
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text);
    if (close(fd) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        // a full disk, say: the old file stays as it was
        unlink(temp.c_str());
        return false;
    }
    return true;
}

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)), lines_(ReadLines(path_)) {}

std::string ProfileFile::Get(std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t bufferSize) const {
    auto cut = [bufferSize](std::string_view v) {
        return std::string(v.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
    };
    bool inSection = false;
    for (const std::string& line : lines_) {
        std::string_view name, k, v;
        if (SectionName(line, name)) {
            inSection = EqualNoCase(name, section);
        } else if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key)) {
            return cut(v); // the first of duplicate keys wins
        }
    }
    return cut(defaultValue);
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::vector<std::string>& lines = lines_;
    const std::string entry = Clean(key) + "=" + Clean(value);

    // find the section, then the key inside it
    size_t sectionLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionName(lines[i], name) && EqualNoCase(name, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == lines.size()) {
        if (!lines.empty() && !lines.back().empty()) {
            lines.emplace_back();
        }
        lines.push_back(std::string("[").append(Clean(section)).append("]"));
        lines.push_back(entry);
        return;
    }
    size_t end = sectionLine + 1;
    size_t found = lines.size();
    for (; end < lines.size(); ++end) {
        std::string_view name, k, v;
        if (SectionName(lines[end], name)) {
            break;
        }
        if (found == lines.size() && KeyValue(lines[end], k, v) && EqualNoCase(k, key)) {
            found = end;
        }
    }
    if (found != lines.size()) {
        lines[found] = entry;
        return;
    }
    // after the section's last non-blank line
    size_t at = end;
    while (at > sectionLine + 1 && Trim(lines[at - 1]).empty()) {
        --at;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

bool ProfileFile::Save() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return ReplaceFileContents(path_, text);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path) {
    return ProfileFile(path).Get(section, key, defaultValue, bufferSize);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    ProfileFile file(path);
    file.Set(section, key, value);
    return file.Save();
}
