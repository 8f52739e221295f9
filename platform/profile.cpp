#include "profile.h"

#include "ascii.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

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

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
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

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path) {
    auto cut = [bufferSize](std::string_view v) {
        return std::string(v.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return cut(defaultValue);
    }
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        std::string_view name, k, v;
        if (SectionName(line, name)) {
            inSection = EqualNoCase(name, section);
        } else if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key)) {
            return cut(v); // the first of duplicate keys wins
        }
    }
    return cut(defaultValue);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    std::vector<std::string> lines = ReadLines(path);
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
    } else {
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
        } else {
            // after the section's last non-blank line
            size_t at = end;
            while (at > sectionLine + 1 && Trim(lines[at - 1]).empty()) {
                --at;
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }

    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        for (const std::string& line : lines) {
            out << line << "\n";
        }
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
