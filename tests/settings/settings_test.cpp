// The settings file: the value rules, the readers with their defaults, SaveSettings' exact
// output, and files that are damaged or hostile.

#include "platform/profile.h"
#include "settings/settings.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fresh fixture, so it starts in its own empty temporary directory, and the
// settings file does not exist until the test writes or saves one. The directory is deleted with
// the fixture.
class SettingsFile : public ::testing::Test {
  protected:
    // dir has to stay declared before path: members are initialized in declaration order, and
    // path's initializer asks dir for its location.
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/ovra.ini";
    void Write(const std::string& text) { WriteWholeFile(path, text); }
    std::string Read() const { return ReadWholeFile(path); }
};

TEST(ProfileValues, YesNoAndAtoi) {
    // Only the start of the value is compared, without regard to case, so "ONX" and "YES please"
    // count as on. "y" and "O" are too short to match either word. An empty value is on, which is
    // not the same as a missing key, where the reader's default decides.
    for (const char* on : {"", "yes", "On", "ONX", "YES please"}) {
        EXPECT_TRUE(ProfileYes(on)) << on;
    }
    for (const char* off : {"no", "off", "0", "FALSE", "y", "O"}) {
        EXPECT_FALSE(ProfileYes(off)) << off;
    }
    // Leading blanks and one sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0. A number too large for an int stays at the largest
    // int instead of wrapping.
    const std::pair<const char*, int> numbers[] = {
        {"12", 12}, {"  -3x", -3}, {"+7", 7}, {"abc", 0}, {"", 0}, {"99999999999", 2147483647},
    };
    for (auto [text, value] : numbers) {
        EXPECT_EQ(ProfileAtoi(text), value) << text;
    }
}

TEST(ProfileValues, RectangleKeepsFixedColumns) {
    // The four numbers are the left, top, right and bottom edges, not a position and a size. Each
    // is written four characters wide with zeros in front, and a minus sign takes one of the four,
    // so -4 becomes "-004".
    const WindowRect r{-4, 10, 800, 600};
    EXPECT_EQ(FormatRect(r), "-004 0010 0800 0600");
    EXPECT_EQ(ParseRect(FormatRect(r)), r);
    EXPECT_EQ(ParseRect("0100 0050 0800 0600"), (WindowRect{100, 50, 800, 600}));
    EXPECT_EQ(ParseRect("12"), (WindowRect{12, 0, 0, 0})); // short: the missing ones read 0
}

TEST(ProfileValues, AWindowLandsOnTheDesktop) {
    // The size is settled first, between the 400 x 300 minimum and the desktop's own size, and
    // then the window is moved inside. For {1900, 1000, 1910, 1005} the size 10 x 5 grows to 400 x
    // 300, which would end at 2300, 1300, so the left becomes 1920 - 400 = 1520 and the top 1040 -
    // 300 = 740. An inside-out rectangle has a negative size and so gets the minimum: 500 + 400 =
    // 900 and 500 + 300 = 800.
    const WindowRect desktop{0, 0, 1920, 1040};
    struct Case {
        WindowRect wanted;
        WindowRect placed;
    } cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},                 // as it was
        {{-4, 10, 800, 600}, {0, 10, 804, 600}},                    // moved inside
        {{0, 0, 99999, 99999}, {0, 0, 1920, 1040}},                 // no larger than the desktop
        {{1900, 1000, 1910, 1005}, {1520, 740, 1920, 1040}},        // no smaller than the minimum
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1920, 1040}}, // overflows nothing
        {{500, 500, 100, 100}, {500, 500, 900, 800}},               // turned inside out
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitOnDesktop(c.wanted, desktop, 400, 300), c.placed) << FormatRect(c.wanted);
    }
    // "Rect=-99999999999999999999" reads saturated, then fits
    const WindowRect hostile = ParseRect("-99999999999999999999");
    EXPECT_EQ(hostile.left, INT_MIN);
    // The expected width is the whole desktop's, but the height is only the minimum, 1040 - 740 =
    // 300. The oversized number therefore has to survive both limits at once, one in each
    // direction.
    EXPECT_EQ(FitOnDesktop(hostile, desktop, 400, 300), (WindowRect{0, 740, 1920, 1040}));
}

TEST_F(SettingsFile, DefaultsWithoutAFile) {
    const Settings s = ReadAllSettings(path);
    EXPECT_FALSE(s.placement.present || s.placement.minimize || s.placement.maximize);
    EXPECT_TRUE(s.toolBar && s.statusBar);
    EXPECT_EQ(s.splitWidth, 240);
    // The expected defaults are spelled out rather than taken from a default-constructed
    // Preferences, so changing a default in the struct or in the reader makes this test fail.
    EXPECT_EQ(s.preferences, (Preferences{.autoConnect = true,
                                          .autoRefresh = true,
                                          .refreshRate = 1,
                                          .confirmActivation = true,
                                          .confirmDeletion = true,
                                          .drop = DropPosition::After,
                                          .progressRefresh = 5,
                                          .notifyJobCompleted = true,
                                          .notifyServerFailed = true,
                                          .notifyConnectionLost = true,
                                          .reconnect = true}));
    EXPECT_EQ(s.jobsTable, JobsTableSettings{});
    EXPECT_TRUE(s.managers.empty());
    EXPECT_TRUE(s.lastConnection.empty());
    EXPECT_EQ(s.managerPort, 1710);
    EXPECT_EQ(s.report, ReportSettings{});
}

// Every key away from its default, a duplicate key (the reader takes the first, so the writer
// must update the first) and blank lines after a section (a new key goes before them): what is
// saved must read back as it was.
TEST_F(SettingsFile, EveryKeyRoundTrips) {
    // Tool Bar starts as YES and then NO, and the test saves NO. A writer that changed the second
    // line would leave the first at YES, and the reader, which takes the first, would return the
    // wrong value.
    Write("[Defaults]\nTool Bar=YES\nTool Bar=NO\n\n\n[Manager List]\nManager1=old\n\n"
          "[Other]\nkept=1\n");
    Settings s;
    s.placement = PlacementAtExit(ShowState::Minimized, true, WindowRect{-4, 10, 800, 600});
    s.toolBar = false;
    s.statusBar = false;
    s.splitWidth = 321;
    // The notification and reconnect fields are not named, so they keep their defaults here.
    // NotificationsAndReconnectingAreOnUnlessTurnedOff is the test that switches them off and
    // saves them.
    s.preferences = Preferences{.autoConnect = false,
                                .autoRefresh = false,
                                .refreshRate = 17,
                                .confirmActivation = false,
                                .confirmDeletion = true,
                                .drop = DropPosition::Before,
                                .progressRefresh = 3600};
    // The values must already be ones the reader accepts unchanged, or the comparison below would
    // fail: 8 and 4000 are the width limits, and the order is a permutation of 0 to 2. Sort column
    // 10 survives although there are three widths, because reading does not compare the two.
    // FitLayout does that once the real column count is known.
    s.jobsTable = JobsTableSettings{.layout = {.widths = {40, 8, 4000},
                                               .order = {2, 0, 1},
                                               .sortColumn = 10,
                                               .sortDescending = true},
                                    .lastTab = true};
    // The reader returns the managers sorted, so the list has to be in its order already. "alpha"
    // before "B" holds only when case is ignored, as a plain byte comparison would put the capital
    // first. The byte \xfc is not valid UTF-8 here and must come back untouched.
    s.managers = {"alpha", "B\xfcro"};
    s.lastConnection = "B\xfcro";
    s.managerPort = 4242;
    SaveSettings(path, s);
    s.report = ReportSettings{.choices = {.headerType = 1, .delimiter = 2, .useQuotes = true},
                              .defaultPath = "/home/op/reports/"};
    // The report section has its own save function, and SaveSettings does not write it, so both
    // calls are needed before the file holds everything that ReadAllSettings returns.
    SaveReportSettings(path, s.report);

    EXPECT_EQ(ReadAllSettings(path), s) << Read();
    // one change at a time, so a key read from its neighbour's place shows
    Settings confirm = s;
    confirm.preferences.confirmActivation = true;
    confirm.preferences.confirmDeletion = false;
    SaveSettings(path, confirm);
    EXPECT_EQ(ReadAllSettings(path).preferences, confirm.preferences);
    const std::string text = Read();
    // The first line was changed from YES to NO, and the duplicate was left where it was, so two
    // equal lines are expected.
    EXPECT_NE(text.find("Tool Bar=NO\nTool Bar=NO\n"), std::string::npos) << text;
    // The keys added to [Defaults] went in front of its two blank lines, which still separate it
    // from the next section.
    EXPECT_NE(text.find("Refresh Rate=17\n\n\n[Manager List]"), std::string::npos) << text;
    EXPECT_NE(text.find("[Other]\nkept=1\n"), std::string::npos) << text;
}

TEST_F(SettingsFile, NumbersAreReadWithTheirLimits) {
    // The refresh rate is held to 1 to 30, so 0 and -3 become 1 and 45 becomes 30. The port keeps
    // only its low 16 bits, so 70000 becomes 70000 - 65536 = 4464. An empty port gives the default
    // 1710, while "abc" is read as 0. A split width that reads as 0 falls back to 240, but a
    // negative one is passed on as it is.
    struct Case {
        const char* rate;
        int expectedRate;
        const char* port;
        uint16_t expectedPort;
        const char* split;
        int expectedSplit;
    } cases[] = {
        {"0", 1, "abc", 0, "0", 240},      {"-3", 1, "70000", 4464, "-50", -50},
        {"abc", 1, "", 1710, "abc", 240},  {"45", 30, "65535", 65535, "300", 300},
        {"12", 12, "1711", 1711, "", 240},
    };
    for (const Case& c : cases) {
        Write(std::string("[Defaults]\nRefresh Rate=") + c.rate + "\nSplit Bar=" + c.split +
              "\n[Connection]\nManager Port=" + c.port + "\n");
        const Settings s = ReadAllSettings(path);
        EXPECT_EQ(s.preferences.refreshRate, c.expectedRate) << c.rate;
        EXPECT_EQ(s.managerPort, c.expectedPort) << c.port;
        EXPECT_EQ(s.splitWidth, c.expectedSplit) << c.split;
    }
}

TEST_F(SettingsFile, ManagerListStopsAtTheFirstGapAndSkipsPrefixes) {
    // Section and key names match in any case. "render" is dropped because it is the beginning of
    // "Render01" when case is ignored, the empty Manager4 ends the list, and so Manager5 is not
    // reached. "before now" still selects Before, since only the start of the value has to match.
    Write("[manager list]\nManager1=zeta\nMANAGER2=Render01\nManager3=render\nManager4=\n"
          "Manager5=never\nLast Connection=zeta\n[Defaults]\nTarget Position=before now\n");
    Settings s = ReadAllSettings(path);
    EXPECT_EQ(s.managers, (std::vector<std::string>{"Render01", "zeta"}));
    EXPECT_EQ(s.lastConnection, "zeta");
    EXPECT_EQ(s.preferences.drop, DropPosition::Before);

    std::string many = "[Manager List]\n";
    for (int i = 1; i <= 70; ++i) {
        // Adding 1000 gives all the names the same length, m1001 to m1070, so none is a prefix of
        // another. With m1 and m10 the prefix rule would drop entries, and the count would no
        // longer show the limit of 64 by itself.
        many += "Manager" + std::to_string(i) + "=m" + std::to_string(1000 + i) + "\n";
    }
    Write(many);
    ReadSettings(path, SettingsPhase::Client, s);
    EXPECT_EQ(s.managers.size(), 64u);
}

TEST_F(SettingsFile, FirstSaveWritesEveryKeyInOrder) {
    Settings s = ReadAllSettings(path); // every default
    // A minimized state together with true is saved as both Minimize=YES and Maximize=YES, next to
    // the rectangle.
    s.placement = PlacementAtExit(ShowState::Minimized, true, WindowRect{-4, 10, 800, 600});
    s.splitWidth = 250;
    s.managers = {"alpha", "beta"};
    s.lastConnection = "beta";
    s.managerPort = 65535;
    SaveSettings(path, s);
    // The whole text is compared, so the order of sections and keys, their spelling and the single
    // blank line between sections are all fixed here. Empty lists still write their keys, with
    // nothing after the equals sign. Progress Refresh belongs to Preferences in memory but is
    // stored under [Jobs Table]. There is no report section, because SaveSettings does not write
    // one.
    EXPECT_EQ(Read(), "[Vantar]\n"
                      "Version=250\n"
                      "\n"
                      "[Defaults]\n"
                      "Rect=-004 0010 0800 0600\n"
                      "Tool Bar=YES\n"
                      "Status Bar=YES\n"
                      "Split Bar=250\n"
                      "Minimize=YES\n"
                      "Maximize=YES\n"
                      "Target Position=AFTER\n"
                      "Auto Connect=YES\n"
                      "Auto Refresh=YES\n"
                      "Confirm Activation=YES\n"
                      "Confirm Deletion=YES\n"
                      "Refresh Rate=1\n"
                      "\n"
                      "[Manager List]\n"
                      "Manager1=alpha\n"
                      "Manager2=beta\n"
                      "Last Connection=beta\n"
                      "\n"
                      "[Connection]\n"
                      "Manager Port=65535\n"
                      "\n"
                      "[Jobs Table]\n"
                      "Column Widths=\n"
                      "Column Order=\n"
                      "Sort Column=0\n"
                      "Sort Order=ASCENDING\n"
                      "Last Tab=NO\n"
                      "Progress Refresh=5\n"
                      "\n"
                      "[Notifications]\n"
                      "Job Completed=YES\n"
                      "Server Failed=YES\n"
                      "Connection Lost=YES\n"
                      "\n"
                      "[Lost Connection]\n"
                      "Reconnect Automatically=YES\n");
}

// Each notification, and reconnecting, is on unless its key says otherwise, and each key is its
// own.
TEST_F(SettingsFile, NotificationsAndReconnectingAreOnUnlessTurnedOff) {
    // A row lists only the keys it is about, so the expected values of the others come from the
    // default. The rows that turn something off leave at least one neighbour on, which would
    // expose a reader that looked up the wrong key.
    const struct {
        const char* file;
        bool completed, failed, lost, reconnect;
    } cases[] = {
        {"", true, true, true, true},
        {"[Notifications]\nJob Completed=\nServer Failed=on\nConnection Lost=yes please\n"
         "[Lost Connection]\nReconnect Automatically=\n",
         true, true, true, true},
        {"[notifications]\njob completed=NO\n", false, true, true, true},
        {"[Notifications]\nServer Failed=off\nConnection Lost=0\n", true, false, false, true},
        {"[lost connection]\nreconnect automatically=no\n", true, true, true, false},
    };
    for (const auto& c : cases) {
        Write(c.file);
        const Preferences p = ReadAllSettings(path).preferences;
        EXPECT_EQ(p.notifyJobCompleted, c.completed) << c.file;
        EXPECT_EQ(p.notifyServerFailed, c.failed) << c.file;
        EXPECT_EQ(p.notifyConnectionLost, c.lost) << c.file;
        EXPECT_EQ(p.reconnect, c.reconnect) << c.file;
    }
    // Starting again from an empty file makes the save create both sections, so the text searched
    // for below comes from the writer alone.
    Write("");
    Settings s = ReadAllSettings(path);
    s.preferences.notifyConnectionLost = false;
    s.preferences.reconnect = false;
    SaveSettings(path, s);
    EXPECT_NE(Read().find("[Notifications]\nJob Completed=YES\nServer Failed=YES\n"
                          "Connection Lost=NO\n\n[Lost Connection]\nReconnect Automatically=NO\n"),
              std::string::npos)
        << Read();
}

// The jobs table's section read from damaged or hostile values: every value read is one the
// table can apply as it stands.
TEST_F(SettingsFile, JobsTableValuesAreReadSafely) {
    struct Case {
        const char* file;
        // Widths are held to 8 to 4000: in "0,-5,99999999999,abc, 12x" the pieces read as 0, -5, a
        // saturated number, 0 and 12, and become 8, 8, 4000, 8 and 12. An order must hold each
        // index from 0 up exactly once, so "0,1,1" fails by repeating 1 and "0,2" by skipping it.
        // A sort column out of range becomes 0, yet the direction is still read from its own key.
        TableLayout layout;
        bool lastTab;
        // The interval is held to 0 to 3600, so -20 becomes 0 and 86400 becomes 3600. A missing or
        // empty value gives the default 5, whereas "abc" is a value without digits and reads as 0.
        int progressRefresh;
    } cases[] = {
        {"", {}, false, 5},
        {"Column Widths=100,20,300\nColumn Order=1,2,0\nSort Column=4\nSort Order=descending\n"
         "Last Tab=YES\nProgress Refresh=60\n",
         {{100, 20, 300}, {1, 2, 0}, 4, true},
         true,
         60},
        // widths held to their limits, pieces without digits read 0 and so the least width
        {"Column Widths=0,-5,99999999999,abc, 12x\n",
         {{8, 8, 4000, 8, 12}, {}, 0, false},
         false,
         5},
        // an order that is no permutation is dropped, whatever is wrong with it
        {"Column Order=0,1,1\n", {}, false, 5},
        {"Column Order=0,2\n", {}, false, 5},
        {"Column Order=-1,0\n", {}, false, 5},
        {"Column Order=,\n", {}, false, 5},
        {"Sort Column=-3\nSort Order=ASC\n", {}, false, 5},
        {"Sort Column=99999\nSort Order=DESCENDING\n", {{}, {}, 0, true}, false, 5},
        {"Last Tab=\nProgress Refresh=\n", {}, true, 5}, // an empty yes/no is on
        {"Last Tab=no\nProgress Refresh=0\n", {}, false, 0},
        {"Progress Refresh=-20\n", {}, false, 0},
        {"Progress Refresh=86400\n", {}, false, 3600},
        {"Progress Refresh=abc\n", {}, false, 0},
    };
    for (const Case& c : cases) {
        // The section header is put in front here, so the cases hold only the keys beneath it, and
        // the empty case is a section without keys.
        Write(std::string("[Jobs Table]\n") + c.file);
        const Settings s = ReadAllSettings(path);
        EXPECT_EQ(s.jobsTable.layout, c.layout) << c.file;
        EXPECT_EQ(s.jobsTable.lastTab, c.lastTab) << c.file;
        EXPECT_EQ(s.preferences.progressRefresh, c.progressRefresh) << c.file;
    }
    // a list far longer than any table reads no further than the limit
    std::string many = "[Jobs Table]\nColumn Widths=";
    for (int i = 0; i < 200; ++i) {
        many += "9,";
    }
    Write(many + "\n");
    EXPECT_LE(ReadAllSettings(path).jobsTable.layout.widths.size(), kMaxTableColumns);
}

TEST(TableLayouts, FittedToTheTableTheyAreAppliedTo) {
    // The sort is on column 2, the last of three. It therefore stays valid on three or four
    // columns and is lost on two, where the direction goes back to ascending as well. That differs
    // from reading the file, where a bad sort column leaves the direction alone.
    const TableLayout stored{{50, 60, 70}, {2, 0, 1}, 2, true};
    // as stored on a table of as many columns
    EXPECT_EQ(FitLayout(stored, 3), stored);
    // a table grown by a column: the new one takes its own width, the order is dropped
    EXPECT_EQ(FitLayout(stored, 4), (TableLayout{{50, 60, 70, 0}, {}, 2, true}));
    // a table with fewer columns: no sort by a column it does not have
    EXPECT_EQ(FitLayout(stored, 2), (TableLayout{{50, 60}, {}, 0, false}));
    // widths from elsewhere than the file are held to the limits as well; 0 stays "its own"
    EXPECT_EQ(FitLayout(TableLayout{{0, 3, 100000}, {}, -1, true}, 3),
              (TableLayout{{0, 8, 4000}, {}, 0, false}));
    // The list functions carry numbers without limiting them, so -2 passes through both ways. The
    // width limits and the permutation check are applied by the code that uses the list.
    EXPECT_EQ(FormatNumberList({40, -2, 0}), "40,-2,0");
    EXPECT_EQ(ParseNumberList(FormatNumberList({40, -2, 0}), 10), (std::vector<int>{40, -2, 0}));
    // Blank text has to give no entries rather than a single 0. Otherwise the empty "Column
    // Widths=" of a first save could come back as one column of the least width.
    EXPECT_TRUE(ParseNumberList("  ", 10).empty());
}

TEST_F(SettingsFile, SaveReplacesInPlaceAndLeavesOtherKeys) {
    // The names are in lower case on purpose: the writer must recognize them as its own keys,
    // replace the line where it stands and use its own spelling, giving "Tool Bar=YES" directly
    // before Other.
    Write("; comment kept\n[defaults]\ntool bar=NO\nOther=kept\n[Manager List]\nManager1=a\n"
          "Manager2=b\nManager3=c\nManager5=old\n[Report Generation]\nDelimiter=2\n");
    Settings s = ReadAllSettings(path);
    // Two names replace four, so only Manager1 and Manager2 are rewritten. Saving does not remove
    // the higher numbers.
    s.managers = {"x", "y"};
    s.toolBar = true;
    s.placement = PlacementAtExit(ShowState::Maximized, false, WindowRect{});
    SaveSettings(path, s);
    const std::string text = Read();
    EXPECT_NE(text.find("; comment kept\n"), std::string::npos);
    EXPECT_NE(text.find("Tool Bar=YES\nOther=kept\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Manager1=x\nManager2=y\nManager3=c\nManager5=old\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Maximize=YES"), std::string::npos);
    EXPECT_NE(text.find("[Report Generation]\nDelimiter=2\n"), std::string::npos);
    EXPECT_EQ(text.find("tool bar=NO"), std::string::npos);
}

TEST_F(SettingsFile, ReportSectionKeepsItsOwnRules) {
    // A missing Use Quotes is off, but one that is present and empty is on by the general yes/no
    // rule. The two cases must not be merged when the reader is changed.
    const std::pair<const char*, bool> quotes[] = {
        {"[Report Generation]\nDelimiter=7\n", false}, // missing: the reader supplies NO
        {"[Report Generation]\nUse Quotes=\nDelimiter=7\n", true},
        {"[Report Generation]\nUse Quotes=no\nDelimiter=7\n", false},
    };
    for (auto [file, on] : quotes) {
        Write(file);
        const ReportSettings r = ReadReportSettings(path);
        EXPECT_EQ(r.choices.useQuotes, on) << file;
        EXPECT_EQ(r.choices.delimiter, 7) << file; // outside 0-2 is the dialog's business
    }
    // The file left by the last case is removed, so the comparison below covers exactly what
    // SaveReportSettings writes when it has to create the file.
    std::remove(path.c_str());
    SaveReportSettings(
        path, ReportSettings{.choices = {.headerType = 1, .delimiter = 0, .useQuotes = true},
                             .defaultPath = "/r/"});
    EXPECT_EQ(Read(), "[Report Generation]\nHeader Type=1\nDelimiter=0\nDefault path=/r/\n"
                      "Use Quotes=YES\n");
}

TEST_F(SettingsFile, DamagedFilesReadWithDefaults) {
    std::string garbage = "[Defaults\n==\n=YES\nTool Bar\n\x01\x02\xff\xfe=\x80\n[Defaults]\n";
    garbage += "Refresh Rate=" + std::string(100000, '9') + "\n";
    garbage += "Status Bar=NO\nStatus Bar=YES\n";             // the first one counts
    garbage += "Split Bar=123456789012\n";                    // cut to 9 characters
    // The length is given because the text contains a NUL, at which a plain conversion from a C
    // string would stop. It counts 16 characters up to the equals sign, the NUL, six for BEFORE
    // and the line end: 24.
    garbage += std::string("Target Position=\0BEFORE\n", 24); // a NUL in a value
    Write(garbage);
    const Settings s = ReadAllSettings(path);
    EXPECT_TRUE(s.toolBar);
    EXPECT_FALSE(s.statusBar);
    // The 100000 digits must neither fail nor wrap to a small or negative number. They read as
    // something large, which the upper limit turns into 30.
    EXPECT_EQ(s.preferences.refreshRate, 30);
    EXPECT_EQ(s.splitWidth, 123456789);
}

// A named pipe, a directory or a link to a pipe where the settings file belongs: the start
// reads every default without waiting on it, and the saves at exit leave it where it is. A
// reader or writer that waited on the pipe would block for good, so the alarm ends the process
// instead and the test fails.
TEST_F(SettingsFile, ANonRegularFileReadsAsMissingAndIsNeverReplaced) {
    const std::string folder = dir.path().toStdString();
    // The expected defaults come from a path that does not exist, so the checks below say that a
    // pipe or a directory reads exactly like a missing file.
    const Settings defaults = ReadAllSettings(folder + "/absent.ini");
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        // The entry is made by a function and not in the table, because all the cases use the same
        // path and each needs it to be free first. The link's target is relative, so "pipe" is
        // looked up in the link's own folder.
        std::function<bool()> make;
    } cases[] = {
        {"a named pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
        {"a directory", [&] { return mkdir(path.c_str(), 0700) == 0; }},
        {"a link to a named pipe", [&] { return symlink("pipe", path.c_str()) == 0; }},
    };
    alarm(10);
    for (const Case& c : cases) {
        // This clears the previous case's entry, whether pipe, directory or link. A link is
        // removed itself and not followed, so the pipe it names stays for the checks.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(c.make()) << c.what;
        // symlink_status looks at the entry itself. With status, the link would be reported as a
        // pipe, and replacing the link with a real pipe would go unnoticed.
        const auto before = std::filesystem::symlink_status(path).type();
        EXPECT_EQ(ReadAllSettings(path), defaults) << c.what;

        Settings changed = defaults;
        changed.managers = {"alpha"};
        changed.report.choices.delimiter = 2;
        SaveSettings(path, changed);
        SaveReportSettings(path, changed.report);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before) << c.what;
        // The pipe behind the link is checked separately, since a save could keep the link and
        // still replace what it points to.
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
        EXPECT_EQ(ReadAllSettings(path), defaults) << c.what;
        // no temporary left beside it either
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  2)
            << c.what;
    }
    // The pending alarm is cancelled, or it would end the process during a later test.
    alarm(0);
}

TEST_F(SettingsFile, AValueCannotInjectKeys) {
    // The line breaks in the value are written as spaces, so everything stays on the Last
    // Connection line. Written as they are, they would start a [Connection] section holding a port
    // of its own.
    ASSERT_TRUE(WritePrivateProfileString("Manager List", "Last Connection",
                                          "evil\n[Connection]\nManager Port=1", path));
    EXPECT_EQ(GetPrivateProfileString("Connection", "Manager Port", "", 10, path), "");
    EXPECT_EQ(GetPrivateProfileString("Manager List", "Last Connection", "", 257, path),
              "evil [Connection] Manager Port=1");
    // The size counts a terminating character as the Windows function does, so 5 returns at most
    // four characters, "evil".
    EXPECT_EQ(GetPrivateProfileString("Manager List", "Last Connection", "", 5, path), "evil");
}

// The file is placed in the working directory, not beside the executable. Only the last part of
// the executable's path is used, and an .exe ending is replaced by .ini rather than kept in front
// of it.
TEST(SettingsPath, WorkingDirectoryAndExecutableName) {
    EXPECT_EQ(SettingsFilePath("/home/op", "/opt/ovra/bin/ovra-queue-manager"),
              "/home/op/ovra-queue-manager.ini");
    EXPECT_EQ(SettingsFilePath("/w", "qm.exe"), "/w/qm.ini");
}

} // namespace
