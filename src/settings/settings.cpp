#include "settings/settings.h"

#include "platform/ascii.h"
#include "platform/profile.h"
#include "proto/records.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace {

enum class Type { YesNo, Number, Rect, Text, Choice, NameList, NumberList };

// One key of the file. `missing` is what the reader passes as the default, so it is also what
// a missing key reads as; `read` turns the text into the value, `write` the value into text.
struct Setting {
    const char* section;
    const char* key;
    Type type;
    size_t buffer;
    const char* missing;
    SettingsPhase phase;
    void (*read)(Settings& s, std::string_view text);
    std::string (*write)(const Settings& s);
};

constexpr SettingsPhase kNeverRead = static_cast<SettingsPhase>(-1);

std::string YesNo(bool on) {
    return on ? "YES" : "NO";
}

// The manager list: keys "Manager1" up to this, read until the first empty one.
constexpr int kMaxManagers = 64;

constexpr int kDefaultProgressRefresh = 5;
constexpr int kMaxProgressRefresh = 3600;

// Every key, in the order SaveSettings (and the report command) write them.
const Setting kSettings[] = {
    {"Vantar", "Version", Type::Number, 0, "", kNeverRead, nullptr,
     [](const Settings&) { return std::string("250"); }},
    {"Defaults", "Rect", Type::Rect, 80, "", SettingsPhase::Placement,
     [](Settings& s, std::string_view v) {
         s.placement.present = !v.empty();
         s.placement.rect = ParseRect(v);
     },
     [](const Settings& s) { return FormatRect(s.placement.rect); }},
    {"Defaults", "Tool Bar", Type::YesNo, 10, "", SettingsPhase::PreCreate,
     [](Settings& s, std::string_view v) { s.toolBar = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.toolBar); }},
    {"Defaults", "Status Bar", Type::YesNo, 10, "", SettingsPhase::PreCreate,
     [](Settings& s, std::string_view v) { s.statusBar = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.statusBar); }},
    // 0 and a value without digits alike mean "not set"
    {"Defaults", "Split Bar", Type::Number, 10, "", SettingsPhase::PreCreate,
     [](Settings& s, std::string_view v) {
         const int width = ProfileAtoi(v);
         s.splitWidth = width == 0 ? 240 : width;
     },
     [](const Settings& s) { return std::to_string(s.splitWidth); }},
    // only meaningful with a "Rect"; without one the window takes the system's placement
    {"Defaults", "Minimize", Type::YesNo, 80, "", SettingsPhase::Placement,
     [](Settings& s, std::string_view v) {
         s.placement.minimize = s.placement.present && ProfileYes(v);
     },
     [](const Settings& s) { return YesNo(s.placement.minimize); }},
    {"Defaults", "Maximize", Type::YesNo, 80, "", SettingsPhase::Placement,
     [](Settings& s, std::string_view v) {
         s.placement.maximize = s.placement.present && ProfileYes(v);
     },
     [](const Settings& s) { return YesNo(s.placement.maximize); }},
    {"Defaults", "Target Position", Type::Choice, 10, "", SettingsPhase::PreCreate,
     [](Settings& s, std::string_view v) {
         s.preferences.drop =
             StartsWithNoCase(v, "BEFORE") ? DropPosition::Before : DropPosition::After;
     },
     [](const Settings& s) {
         return std::string(s.preferences.drop == DropPosition::Before ? "BEFORE" : "AFTER");
     }},
    {"Defaults", "Auto Connect", Type::YesNo, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.autoConnect = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.autoConnect); }},
    {"Defaults", "Auto Refresh", Type::YesNo, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.autoRefresh = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.autoRefresh); }},
    {"Defaults", "Confirm Activation", Type::YesNo, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.confirmActivation = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.confirmActivation); }},
    {"Defaults", "Confirm Deletion", Type::YesNo, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.confirmDeletion = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.confirmDeletion); }},
    {"Defaults", "Refresh Rate", Type::Number, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         s.preferences.refreshRate = std::clamp(ProfileAtoi(v), 1, 30);
     },
     [](const Settings& s) { return std::to_string(s.preferences.refreshRate); }},
    // "Manager1", "Manager2", ...: walked by the readers and SaveSettings themselves
    {"Manager List", "Manager%d", Type::NameList, 257, "", SettingsPhase::Client, nullptr, nullptr},
    {"Manager List", "Last Connection", Type::Text, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.lastConnection = std::string(v); },
     [](const Settings& s) { return s.lastConnection; }},
    // kept as 16 bits: a larger number reads as its low 16 bits
    {"Connection", "Manager Port", Type::Number, 10, "", SettingsPhase::PreCreate,
     [](Settings& s, std::string_view v) {
         s.managerPort = v.empty() ? kDefaultManagerPort : static_cast<uint16_t>(ProfileAtoi(v));
     },
     [](const Settings& s) { return std::to_string(static_cast<unsigned>(s.managerPort)); }},

    // The jobs table's header and tab, after every key the window had before the table, so a
    // file written by an older run keeps its order. A damaged value reads as something the
    // view can apply: widths held to their limits, an order that is no permutation dropped.
    {"Jobs Table", "Column Widths", Type::NumberList, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         std::vector<int> widths = ParseNumberList(v, kMaxTableColumns);
         for (int& w : widths) {
             w = std::clamp(w, kMinColumnWidth, kMaxColumnWidth);
         }
         s.jobsTable.layout.widths = std::move(widths);
     },
     [](const Settings& s) { return FormatNumberList(s.jobsTable.layout.widths); }},
    {"Jobs Table", "Column Order", Type::NumberList, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         std::vector<int> order = ParseNumberList(v, kMaxTableColumns);
         s.jobsTable.layout.order = IsPermutation(order) ? std::move(order) : std::vector<int>{};
     },
     [](const Settings& s) { return FormatNumberList(s.jobsTable.layout.order); }},
    {"Jobs Table", "Sort Column", Type::Number, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         const int column = ProfileAtoi(v);
         s.jobsTable.layout.sortColumn =
             column >= 0 && static_cast<size_t>(column) < kMaxTableColumns ? column : 0;
     },
     [](const Settings& s) { return std::to_string(s.jobsTable.layout.sortColumn); }},
    // "ASCENDING" or "DESCENDING"; read as descending when it begins with DESC in any case
    {"Jobs Table", "Sort Order", Type::Choice, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         s.jobsTable.layout.sortDescending = StartsWithNoCase(v, "DESC");
     },
     [](const Settings& s) {
         return std::string(s.jobsTable.layout.sortDescending ? "DESCENDING" : "ASCENDING");
     }},
    // missing: the Jobs tab was never shown (the yes/no rule would read a missing key as on)
    {"Jobs Table", "Last Tab", Type::YesNo, 257, "NO", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.jobsTable.lastTab = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.jobsTable.lastTab); }},
    // seconds, 0 = off; missing or empty reads as 5
    {"Jobs Table", "Progress Refresh", Type::Number, 257, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) {
         s.preferences.progressRefresh = v.empty()
                                             ? kDefaultProgressRefresh
                                             : std::clamp(ProfileAtoi(v), 0, kMaxProgressRefresh);
     },
     [](const Settings& s) { return std::to_string(s.preferences.progressRefresh); }},

    // The desktop notifications, each on unless the file says otherwise (a missing or empty
    // value reads as on by the yes/no rule).
    {"Notifications", "Job Completed", Type::YesNo, 10, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.notifyJobCompleted = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.notifyJobCompleted); }},
    {"Notifications", "Server Failed", Type::YesNo, 10, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.notifyServerFailed = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.notifyServerFailed); }},
    {"Notifications", "Connection Lost", Type::YesNo, 10, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.notifyConnectionLost = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.notifyConnectionLost); }},
    // on unless the file says otherwise, as the notifications
    {"Lost Connection", "Reconnect Automatically", Type::YesNo, 10, "", SettingsPhase::Client,
     [](Settings& s, std::string_view v) { s.preferences.reconnect = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.preferences.reconnect); }},

    // The report command's own section. Its reader supplies "NO" for a missing "Use Quotes",
    // so only a present, empty value turns quoting on without saying YES.
    {"Report Generation", "Header Type", Type::Number, 257, "0", SettingsPhase::Report,
     [](Settings& s, std::string_view v) { s.report.choices.headerType = ProfileAtoi(v); },
     [](const Settings& s) { return std::to_string(s.report.choices.headerType); }},
    {"Report Generation", "Delimiter", Type::Number, 257, "0", SettingsPhase::Report,
     [](Settings& s, std::string_view v) { s.report.choices.delimiter = ProfileAtoi(v); },
     [](const Settings& s) { return std::to_string(s.report.choices.delimiter); }},
    {"Report Generation", "Default path", Type::Text, 257, "", SettingsPhase::Report,
     [](Settings& s, std::string_view v) { s.report.defaultPath = std::string(v); },
     [](const Settings& s) { return s.report.defaultPath; }},
    {"Report Generation", "Use Quotes", Type::YesNo, 257, "NO", SettingsPhase::Report,
     [](Settings& s, std::string_view v) { s.report.choices.useQuotes = ProfileYes(v); },
     [](const Settings& s) { return YesNo(s.report.choices.useQuotes); }},
};

std::string ManagerKey(int n) {
    return "Manager" + std::to_string(n);
}

void ReadManagerList(const Setting& k, const ProfileFile& file, Settings& s) {
    s.managers.clear();
    for (int n = 1; n <= kMaxManagers; ++n) {
        const std::string name = file.Get(k.section, ManagerKey(n), k.missing, k.buffer);
        if (name.empty()) {
            break;
        }
        // the box's own look-up: an entry that begins with the name, in any case
        const bool known =
            std::any_of(s.managers.begin(), s.managers.end(),
                        [&](const std::string& e) { return StartsWithNoCase(e, name); });
        if (!known) {
            InsertManagerSorted(s.managers, name);
        }
    }
}

void WriteManagerList(const Setting& k, ProfileFile& file, const Settings& s) {
    // keys numbered above what is written now stay in the file as they were
    for (size_t i = 0; i < s.managers.size() && !s.managers[i].empty(); ++i) {
        file.Set(k.section, ManagerKey(static_cast<int>(i) + 1), s.managers[i]);
    }
}

void Write(const Setting& k, ProfileFile& file, const Settings& s) {
    if (k.type == Type::NameList) {
        WriteManagerList(k, file, s);
    } else {
        file.Set(k.section, k.key, k.write(s));
    }
}

// The report's keys or the main window's, in the table's order, into one write of the file.
void WriteKeys(const std::string& path, const Settings& s, bool report) {
    ProfileFile file(path);
    for (const Setting& k : kSettings) {
        if ((k.phase == SettingsPhase::Report) == report) {
            Write(k, file, s);
        }
    }
    file.Save(); // not examined: an unwritable file loses the settings silently
}

} // namespace

bool ProfileYes(std::string_view value) {
    return value.empty() || StartsWithNoCase(value, "ON") || StartsWithNoCase(value, "YES");
}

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
        if (n > INT_MAX) {
            n = static_cast<long long>(INT_MAX) + 1; // saturate, as the C library does
        }
    }
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

std::string FormatRect(const WindowRect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left, r.top, r.right, r.bottom);
    return text;
}

WindowRect ParseRect(std::string_view text) {
    auto at = [&](size_t pos) { return pos < text.size() ? ProfileAtoi(text.substr(pos)) : 0; };
    return WindowRect{at(0), at(5), at(10), at(15)};
}

WindowRect FitOnDesktop(const WindowRect& wanted, const WindowRect& desktop, int minWidth,
                        int minHeight) {
    // in 64 bits: a right edge of INT_MAX less a left edge of INT_MIN does not fit an int
    auto fit = [](long long start, long long end, long long low, long long high, long long least) {
        const long long room = std::max(0LL, high - low);
        const long long size = std::clamp(end - start, std::min(least, room), room);
        const long long at = std::clamp(start, low, high - size);
        return std::pair<int, int>{static_cast<int>(at), static_cast<int>(at + size)};
    };
    const auto [left, right] =
        fit(wanted.left, wanted.right, desktop.left, desktop.right, minWidth);
    const auto [top, bottom] =
        fit(wanted.top, wanted.bottom, desktop.top, desktop.bottom, minHeight);
    return WindowRect{left, top, right, bottom};
}

std::string FormatNumberList(const std::vector<int>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::vector<int> ParseNumberList(std::string_view text, size_t maxCount) {
    std::vector<int> numbers;
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        return numbers;
    }
    size_t start = 0;
    while (numbers.size() < maxCount) {
        const size_t comma = text.find(',', start);
        numbers.push_back(ProfileAtoi(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return numbers;
}

bool IsPermutation(const std::vector<int>& order) {
    std::vector<bool> seen(order.size(), false);
    for (int n : order) {
        if (n < 0 || static_cast<size_t>(n) >= order.size() || seen[static_cast<size_t>(n)]) {
            return false;
        }
        seen[static_cast<size_t>(n)] = true;
    }
    return true;
}

TableLayout FitLayout(const TableLayout& stored, int columns) {
    TableLayout fitted;
    const auto n = static_cast<size_t>(std::max(columns, 0));
    fitted.widths.assign(n, 0);
    for (size_t c = 0; c < n && c < stored.widths.size(); ++c) {
        const int w = stored.widths[c];
        fitted.widths[c] = w <= 0 ? 0 : std::clamp(w, kMinColumnWidth, kMaxColumnWidth);
    }
    if (stored.order.size() == n && IsPermutation(stored.order)) {
        fitted.order = stored.order;
    }
    if (stored.sortColumn >= 0 && stored.sortColumn < columns) {
        fitted.sortColumn = stored.sortColumn;
        fitted.sortDescending = stored.sortDescending;
    }
    return fitted;
}

bool ManagerNameBefore(const std::string& a, const std::string& b) {
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b; // names equal but for case: a fixed order all the same
}

void InsertManagerSorted(std::vector<std::string>& list, const std::string& name) {
    list.insert(std::upper_bound(list.begin(), list.end(), name, ManagerNameBefore), name);
}

void ReadSettings(const std::string& path, SettingsPhase phase, Settings& s) {
    const ProfileFile file(path);
    for (const Setting& k : kSettings) {
        if (k.phase != phase) {
            continue;
        }
        if (k.type == Type::NameList) {
            ReadManagerList(k, file, s);
        } else {
            k.read(s, file.Get(k.section, k.key, k.missing, k.buffer));
        }
    }
}

Settings ReadAllSettings(const std::string& path) {
    Settings s;
    for (SettingsPhase phase : {SettingsPhase::PreCreate, SettingsPhase::Client,
                                SettingsPhase::Placement, SettingsPhase::Report}) {
        ReadSettings(path, phase, s);
    }
    return s;
}

WindowPlacement PlacementAtExit(ShowState show, bool restoreToMaximized, const WindowRect& normal) {
    WindowPlacement p;
    p.present = true;
    p.rect = normal;
    p.maximize =
        show == ShowState::Maximized || (show == ShowState::Minimized && restoreToMaximized);
    p.minimize = show == ShowState::Minimized;
    return p;
}

void SaveSettings(const std::string& path, const Settings& s) {
    WriteKeys(path, s, false);
}

ReportSettings ReadReportSettings(const std::string& path) {
    Settings s;
    ReadSettings(path, SettingsPhase::Report, s);
    return s.report;
}

void SaveReportSettings(const std::string& path, const ReportSettings& r) {
    Settings s;
    s.report = r;
    WriteKeys(path, s, true);
}

std::string SettingsFilePath(const std::string& workingDirectory, const std::string& executable) {
    std::string base = executable;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) {
        base = base.substr(slash + 1);
    }
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return workingDirectory + "/" + base + ".ini";
}
