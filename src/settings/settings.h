#pragma once
// The settings file: every key it holds, declared once in one table (settings.cpp) with its
// section, its type, what a missing key reads as, when it is read and how its text becomes a
// value. The main window reads its part while it is created and shown and writes it back at
// exit; the report command reads and writes its own section each time it runs. Plain functions
// over the profile layer, no widgets, so the rules are tested directly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "on" when the value starts with ON or YES in any case, or is empty.
bool ProfileYes(std::string_view value);
// Like atoi: leading white space, an optional sign, the leading digits; 0 without digits.
// Saturates at the int range instead of overflowing.
int ProfileAtoi(std::string_view value);

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WindowRect&) const = default;
};
// "%04d %04d %04d %04d"
std::string FormatRect(const WindowRect& r);
// Numbers read at the fixed positions 0, 5, 10 and 15; a shorter text reads 0 there.
WindowRect ParseRect(std::string_view text);

// Where a window asked for at `wanted` goes on a desktop whose free area is `desktop`, as a
// window manager places it: no smaller than the minimum, no larger than the desktop, moved
// inside it. Any numbers, however hostile, give a rectangle on the desktop.
WindowRect FitOnDesktop(const WindowRect& wanted, const WindowRect& desktop, int minWidth,
                        int minHeight);

// Manager names in the box's order: alphabetical without regard to case.
bool ManagerNameBefore(const std::string& a, const std::string& b);
void InsertManagerSorted(std::vector<std::string>& list, const std::string& name);

// Where a dragged job lands relative to the item it is dropped on.
enum class DropPosition { After, Before };

// What the preferences dialog edits: held by the main window, written at exit.
struct Preferences {
    bool autoConnect = false;
    bool autoRefresh = false;
    int refreshRate = 0; // minutes, 1 to 30
    bool confirmActivation = false;
    bool confirmDeletion = false;
    DropPosition drop = DropPosition::After;
    // How often the views that show progress ask for it again, in seconds, 1 to 3600; 0 off.
    int progressRefresh = 0;
    // Which events the desktop is told of (section "Notifications"): a job completed, a server
    // failed on a job, the connection to the manager lost (and restored).
    bool notifyJobCompleted = false;
    bool notifyServerFailed = false;
    bool notifyConnectionLost = false;
    // A connection lost while open is tried again by itself (section "Lost Connection"); off,
    // the loss closes the session with the transport's box.
    bool reconnect = false;
    bool operator==(const Preferences&) const = default;
};

// A table's header as the operator left it: what a view applies at start and gives back at
// exit. Read from any text, a layout holds only sane values: widths within the limits below, an
// order that is a permutation of 0..n-1 (or none), a sort column from 0 up.
inline constexpr int kMinColumnWidth = 8;
inline constexpr int kMaxColumnWidth = 4000;
inline constexpr size_t kMaxTableColumns = 64;
struct TableLayout {
    std::vector<int> widths; // by column, in pixels; empty: the view's own; 0: that column's own
    std::vector<int> order;  // the column shown at each place, from the left; empty: as declared
    int sortColumn = 0;
    bool sortDescending = false;
    bool operator==(const TableLayout&) const = default;
};
// "40,200,80": decimal numbers separated by commas.
std::string FormatNumberList(const std::vector<int>& numbers);
// Each comma-separated piece read like atoi; at most `maxCount` of them, the rest ignored.
std::vector<int> ParseNumberList(std::string_view text, size_t maxCount);
// Every number from 0 to size - 1 once.
bool IsPermutation(const std::vector<int>& order);
// A stored layout fitted to a table of `columns` columns: widths for columns beyond the stored
// ones are 0 (the view's own), an order of another length is dropped, and a sort column the
// table does not have sorts by column 0, ascending.
TableLayout FitLayout(const TableLayout& stored, int columns);

// Section "Jobs Table": the jobs table's header, and whether the Jobs tab was the one the root
// showed last.
struct JobsTableSettings {
    TableLayout layout;
    bool lastTab = false;
    bool operator==(const JobsTableSettings&) const = default;
};

struct WindowPlacement {
    bool present = false; // no "Rect": the system's default placement
    WindowRect rect;      // the normal (restored) position
    bool minimize = false;
    bool maximize = false;
    bool operator==(const WindowPlacement&) const = default;
};

inline constexpr int kReportHeaderLong = 0;
inline constexpr int kReportDelimiterTab = 0;
inline constexpr int kReportDelimiterComma = 1;
inline constexpr int kReportDelimiterSpace = 2;

// The layout of a report: one value that the settings file keeps, the report dialog edits and
// the report writer follows. A stored file may hold any numbers: one outside a group of the
// dialog's buttons checks none of them (the dialog then gives back -1 for it), and the writer
// writes the long header only for header type 0 and column and record lines only for the
// delimiters 0 to 2.
struct ReportChoices {
    int headerType = kReportHeaderLong;  // 0 long, 1 short
    int delimiter = kReportDelimiterTab; // 0 tab, 1 comma, 2 space
    bool useQuotes = false;              // every field of a record line in double quotes
    bool operator==(const ReportChoices&) const = default;
};

// Section "Report Generation": the choices, and the folder the last report went to, where the
// next one is offered and Browse starts.
struct ReportSettings {
    ReportChoices choices;
    std::string defaultPath; // with its trailing "/"; empty: none
    bool operator==(const ReportSettings&) const = default;
};

// Every value the file holds. The members start empty: what a missing key reads as is the
// table's business, so read the file (an absent file gives every default) before using them.
struct Settings {
    WindowPlacement placement;
    bool toolBar = false;
    bool statusBar = false;
    int splitWidth = 0; // the tree column's width in pixels
    Preferences preferences;
    std::vector<std::string> managers; // sorted as the box keeps them
    std::string lastConnection;
    uint16_t managerPort = 0;
    JobsTableSettings jobsTable;
    ReportSettings report;
    bool operator==(const Settings&) const = default;
};

// When the program reads a key.
enum class SettingsPhase {
    PreCreate, // before the main window exists: bars, split, drop position, port
    Client,    // while the panes are built: the manager list, the preferences, the jobs table
    Placement, // when the window is first shown
    Report,    // each time the report command runs
};

// Reads the keys of one phase into `s`, leaving the other members as they are.
void ReadSettings(const std::string& path, SettingsPhase phase, Settings& s);
// Every key of every phase, as a fresh start would read them.
Settings ReadAllSettings(const std::string& path);

// What the window's show state at exit makes of the placement keys.
enum class ShowState { Normal, Maximized, Minimized, Other };
WindowPlacement PlacementAtExit(ShowState show, bool restoreToMaximized, const WindowRect& normal);

// The main window's sections, every key in the file's order: "Vantar", "Defaults", "Manager
// List", "Connection", "Jobs Table", "Notifications", "Lost Connection". The report's section is
// left as it is.
void SaveSettings(const std::string& path, const Settings& s);

ReportSettings ReadReportSettings(const std::string& path);
// "Header Type", "Delimiter", "Default path", "Use Quotes", in that order.
void SaveReportSettings(const std::string& path, const ReportSettings& r);

// Working directory at start + "/" + the executable's base name without extension + ".ini".
std::string SettingsFilePath(const std::string& workingDirectory, const std::string& executable);
