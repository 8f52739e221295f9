/*
 * Loads the program's settings from an ini-style profile and writes them back on exit. Two readers
 * fill different fields of the same frame settings, a third reads the window placement, and one
 * writer stores the exit state in the forms those readers parse. Flags, numbers and rectangles
 * each go through a small text conversion, and missing or odd input yields a default instead of an
 * error. The manager list is kept sorted by one comparison that its insertion relies on.
 */
#include "settings.h"

#include "platform/ascii.h"
#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace {

// With "" as the default, a missing key looks the same as an empty value, and each caller picks
// its own fallback.
std::string Read(const SettingKey& k, const std::string& path) {
    return GetPrivateProfileString(k.section, k.key, "", k.buffer, path);
}

void Write(const SettingKey& k, std::string_view value, const std::string& path) {
    WritePrivateProfileString(k.section, k.key, value, path);
}

// Must stay words that ProfileYes reads back as the same flag.
const char* YesNo(bool on) {
    return on ? "YES" : "NO";
}

std::string Upper(std::string_view v) {
    std::string out(v);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

} // namespace

// Empty counts as yes, so a flag missing from the file is on. Otherwise only the beginning
// matters, in any case: "yes" and "On" are true, while "NO", "1" and "TRUE" are false.
bool ProfileYes(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    const std::string up = Upper(value);
    return up.rfind("ON", 0) == 0 || up.rfind("YES", 0) == 0;
}

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: "12ab" gives 12, and text without a number gives 0.
int ProfileAtoi(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        n = n * 10 + (value[i] - '0');
        // Held at INT_MAX + 1 = 2147483648, so further digits cannot overflow n. Negated, that is
        // exactly INT_MIN; positive, the clamp below brings it to INT_MAX.
        if (n > INT_MAX) {
            n = static_cast<long long>(INT_MAX) + 1; // saturate, as the C library does
        }
    }
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// Padding to four characters puts the numbers at columns 0, 5, 10 and 15, where ParseRect looks
// for them: 100, 50, 900, 700 becomes "0100 0050 0900 0700". The columns hold for values from -999
// to 9999, as the sign takes one of the four places.
std::string FormatRect(const WindowRect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left, r.top, r.right, r.bottom);
    return text;
}

// Each number is parsed from its fixed column up to the next space. Columns past the end give 0,
// so "0100 0050" reads as 100, 50, 0, 0.
WindowRect ParseRect(std::string_view text) {
    auto at = [&](size_t pos) { return pos < text.size() ? ProfileAtoi(text.substr(pos)) : 0; };
    return WindowRect{at(0), at(5), at(10), at(15)};
}

// Returns 0-order ties to a plain byte comparison, so "Alpha" comes before "alpha" and only
// identical names are equal.
bool ManagerNameBefore(const std::string& a, const std::string& b) {
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b; // names equal but for case: a fixed order all the same
}

// The list must already be sorted by ManagerNameBefore, or the search finds a wrong place.
// Duplicates are not refused here; the caller checks first.
void InsertManagerSorted(std::vector<std::string>& list, const std::string& name) {
    list.insert(std::upper_bound(list.begin(), list.end(), name, ManagerNameBefore), name);
}

void ReadPreCreateSettings(const std::string& path, FrameSettings& s) {
    using namespace settings;
    // Anything that does not begin with BEFORE, a missing key included, means after.
    s.dropBefore = Upper(Read(kTargetPosition, path)).rfind("BEFORE", 0) == 0;
    s.toolBar = ProfileYes(Read(kToolBar, path));
    s.statusBar = ProfileYes(Read(kStatusBar, path));
    const int split = ProfileAtoi(Read(kSplitBar, path));
    // A missing, zero or unreadable width falls back to 240. The port below falls back only when
    // its text is empty, so a stored "0" stays 0.
    s.splitWidth = split == 0 ? 240 : split;
    const std::string port = Read(kManagerPort, path);
    s.managerPort = port.empty() ? 1710 : static_cast<uint16_t>(ProfileAtoi(port));
}

// Replaces the manager list instead of adding to it, so a second call does not double the entries.
void ReadClientSettings(const std::string& path, FrameSettings& s) {
    using namespace settings;
    s.managers.clear();
    for (int n = 1; n <= kMaxManagers; ++n) {
        const std::string key = "Manager" + std::to_string(n);
        const std::string name =
            GetPrivateProfileString(kManagerSection, key, "", kManagerBuffer, path);
        if (name.empty()) {
            // The numbering must have no gaps: with Manager1 and Manager3 alone, only the first is
            // read.
            break;
        }
        // the box's own look-up: an entry that begins with the name, in any case
        const bool known =
            std::any_of(s.managers.begin(), s.managers.end(),
                        [&](const std::string& e) { return StartsWithNoCase(e, name); });
        // The order in the file matters: after "server10", a later "Server1" is dropped as known,
        // while the other way round both are kept.
        if (!known) {
            InsertManagerSorted(s.managers, name);
        }
    }
    s.lastConnection = Read(kLastConnection, path);
    s.autoConnect = ProfileYes(Read(kAutoConnect, path));
    s.autoRefresh = ProfileYes(Read(kAutoRefresh, path));
    s.confirmActivation = ProfileYes(Read(kConfirmActivation, path));
    s.confirmDeletion = ProfileYes(Read(kConfirmDeletion, path));
    // A missing rate parses as 0 and becomes 1; 99 becomes 30.
    s.refreshRate = std::clamp(ProfileAtoi(Read(kRefreshRate, path)), 1, 30);
}

StoredPlacement ReadPlacement(const std::string& path) {
    using namespace settings;
    StoredPlacement p;
    const std::string rect = Read(kRect, path);
    // Without a rectangle the two flags are not read at all; missing flags would otherwise count
    // as yes.
    if (rect.empty()) {
        return p;
    }
    p.present = true;
    p.rect = ParseRect(rect);
    p.minimize = ProfileYes(Read(kMinimize, path));
    p.maximize = ProfileYes(Read(kMaximize, path));
    return p;
}

void SaveSettings(const std::string& path, const ExitState& s) {
    using namespace settings;
    Write(kVersion, "250", path);
    bool minimize = false;
    bool maximize = false;
    switch (s.show) {
    case ShowState::Normal:
    case ShowState::Other:
        break;
    case ShowState::Maximized:
        maximize = true;
        break;
    case ShowState::Minimized:
        minimize = true;
        // A minimized window can store YES for both flags, which keeps the fact that it restores
        // to maximized.
        maximize = s.restoreToMaximized;
        break;
    }
    Write(kRect, FormatRect(s.normal), path);
    Write(kToolBar, YesNo(s.toolBar), path);
    Write(kStatusBar, YesNo(s.statusBar), path);
    Write(kSplitBar, std::to_string(s.splitWidth), path);
    Write(kMinimize, YesNo(minimize), path);
    Write(kMaximize, YesNo(maximize), path);
    Write(kTargetPosition, s.dropBefore ? "BEFORE" : "AFTER", path);
    Write(kAutoConnect, YesNo(s.autoConnect), path);
    Write(kAutoRefresh, YesNo(s.autoRefresh), path);
    Write(kConfirmActivation, YesNo(s.confirmActivation), path);
    Write(kConfirmDeletion, YesNo(s.confirmDeletion), path);
    Write(kRefreshRate, std::to_string(s.refreshRate), path);
    // Keys count from 1, as ReadClientSettings expects, and an empty name ends the list there too.
    for (size_t i = 0; i < s.managers.size(); ++i) {
        if (s.managers[i].empty()) {
            break;
        }
        WritePrivateProfileString(kManagerSection, "Manager" + std::to_string(i + 1), s.managers[i],
                                  path);
    }
    Write(kLastConnection, s.lastConnected, path);
    Write(kManagerPort, std::to_string(static_cast<unsigned>(s.managerPort)), path);
}

// The file is named after the executable but placed in the working directory: "/opt/bin/jobs.bin"
// run in "/home" gives "/home/jobs.ini".
std::string SettingsFilePath(const std::string& workingDirectory, const std::string& executable) {
    std::string base = executable;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) {
        // The directory goes first, so that a dot in it, as in "/opt/v1.2/jobs", is not taken for
        // the start of an extension.
        base = base.substr(slash + 1);
    }
    const size_t dot = base.find_last_of('.');
    // A leading dot is part of the name: ".jobs" becomes ".jobs.ini". Only the last extension is
    // cut, so "a.b.c" becomes "a.b.ini".
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return workingDirectory + "/" + base + ".ini";
}
