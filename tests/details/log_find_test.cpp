// Finding in a log tab's rows, showing only its errors, and copying rows: the find bar, the list
// and its log model as the operator drives them, over real cache files.

#include "contrast_ratio.h"
#include "details/log_find_bar.h"
#include "details/log_grammar.h"
#include "details/log_row_model.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "support/files.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Shown {
    std::string label; // without the indent
    std::string value;
    bool error;
};

// What reading every line and parsing it gives: the rows, and which are errors as the tab
// shows them (an ERR line of a job log, an "Error: " value of a server log).
std::vector<Shown> EagerRows(const std::string& path, const LogGrammar& grammar) {
    std::vector<Shown> rows;
    DetailRow texts;
    ReadLogLines(path, [&](std::string_view line) {
        if (grammar.row(line, texts)) {
            const bool job = grammar.row == kJobLogGrammar.row;
            rows.push_back(
                {texts.label, texts.value,
                 job ? line.substr(0, 3) == "ERR" : texts.value.rfind("Error: ", 0) == 0});
        }
    });
    return rows;
}

// 300 lines: "delta" fails the first frame, the last, and every 40th between; it is also named
// in warnings, which make no rows.
std::string StepLog() {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const std::string frame = std::to_string(i);
        if (i == 0 || i == 299 || i % 40 == 0) {
            text += "ERR 2026/12/20 10:00:00 FR:" + frame + " SR:delta ER:disk full\n";
        } else if (i % 3 == 0) {
            text += "WRN 2026/12/20 10:00:00 delta is slow\n";
        } else {
            text += "PRG 2026/12/20 10:00:00 FR:" + frame + " TM:1000 SR:render" +
                    std::to_string(i % 5) + "\n";
        }
    }
    return text;
}

const char* const kServerLog = "2026/12/20 10:00:00 INF  Render server started\n"
                               "2026/12/20 10:00:01 ERR  Frame 7 failed\n"
                               "2026/12/20 10:00:02 WRN  slow disk\n"
                               "2026/12/20 10:00:03 INF  Error: not really one\n"
                               " - 2026/12/20 10:00:04 ERR  continuation\n"
                               "2026/12/20 10:00:05 DBG  retry\n"
                               "2026/12/20 10:00:06 ERR  GPU overheated\n"
                               "2026/12/20 10:00:07 INF  done\n";

class LogFind : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        view.resize(600, 400);
        view.OnInitialUpdate();
        view.show();
        QCoreApplication::processEvents();
    }
    // Shows `text` as a log read by `grammar`, as the log tab does.
    void ShowLog(const std::string& text, const LogGrammar& grammar = kJobLogGrammar) {
        path = dir.path().toStdString() + "/shown.log";
        WriteWholeFile(path, text);
        view.ShowLog(path, grammar);
        ASSERT_TRUE(view.LogShown());
        rows = EagerRows(path, grammar);
        ASSERT_EQ(view.RowCount(), static_cast<int>(rows.size()));
    }
    // The rows of `rows` that hold `text` (its letters of either case alike).
    std::vector<int> Holding(const std::string& text, bool errorsOnly = false) const {
        auto lower = [](std::string s) {
            for (char& c : s) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return s;
        };
        std::vector<int> found;
        int shown = 0;
        for (const Shown& r : rows) {
            if (errorsOnly && !r.error) {
                continue;
            }
            if (lower(r.label + "\n" + r.value).find(lower(text)) != std::string::npos) {
                found.push_back(shown);
            }
            ++shown;
        }
        return found;
    }
    CPropertyListCtrl* List() { return view.List(); }
    CLogFindBar* Bar() { return view.FindBar(); }
    int Current() { return List()->currentIndex().row(); }
    std::string Count() { return Bar()->CountText().toStdString(); }
    // The rows the list marks as found, and that the current row is the only one chosen and
    // is in view.
    std::vector<int> Marked() {
        std::vector<int> marked;
        for (int r = 0; r < view.RowCount(); ++r) {
            if (List()->model()->index(r, 0).data(LogRowModel::kFoundRole).toBool()) {
                marked.push_back(r);
            }
        }
        return marked;
    }
    bool CurrentChosenAndInView() {
        QCoreApplication::processEvents();
        const QModelIndexList chosen = List()->selectionModel()->selectedRows();
        const QRect at = List()->visualRect(List()->currentIndex());
        return chosen.size() == 1 && chosen[0].row() == Current() &&
               List()->viewport()->rect().contains(at.center());
    }

    QTemporaryDir dir;
    std::string path;
    std::vector<Shown> rows;
    CTabCtrlView view;
};

// Next and previous go round the ends of the log, by Enter, the buttons and F3, telling where
// the current row stands among the rows found.
TEST_F(LogFind, StepsRoundTheEndsOfTheLog) {
    ShowLog(StepLog());
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.OpenFind();
    ASSERT_TRUE(Bar()->isVisible());
    EXPECT_TRUE(Bar()->Field()->hasFocus());
    QTest::keyClicks(Bar()->Field(), "DELTA");

    const std::vector<int> found = Holding("delta");
    ASSERT_EQ(found.size(), 9u);
    ASSERT_EQ(found.front(), 0);
    ASSERT_EQ(found.back(), view.RowCount() - 1);
    EXPECT_EQ(Marked(), found);
    const std::string of = " of " + std::to_string(found.size());
    // typed from the top of the view: the first row found
    EXPECT_EQ(Current(), found[0]);
    EXPECT_EQ(Count(), "1" + of);

    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Bar()->Field(), key, modifiers);
    };
    const struct {
        std::function<void()> step;
        size_t to;
    } steps[] = {
        {[&] { press(Qt::Key_Return); }, 1},
        {[&] { press(Qt::Key_Enter); }, 2},
        {[&] { QTest::mouseClick(Bar()->NextButton(), Qt::LeftButton); }, 3},
        {[&] { press(Qt::Key_F3); }, 4},
        {[&] { press(Qt::Key_Return, Qt::ShiftModifier); }, 3},
        {[&] { QTest::mouseClick(Bar()->PreviousButton(), Qt::LeftButton); }, 2},
        {[&] { press(Qt::Key_F3, Qt::ShiftModifier); }, 1},
        {[&] { press(Qt::Key_F3, Qt::ShiftModifier); }, 0},
        {[&] { press(Qt::Key_F3, Qt::ShiftModifier); }, 8}, // round the start to the end
        {[&] { press(Qt::Key_Return); }, 0},                // round the end to the start
        {[&] { press(Qt::Key_Return, Qt::ShiftModifier); }, 8},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].step();
        EXPECT_EQ(Current(), found[steps[i].to]) << "step " << i;
        EXPECT_EQ(Count(), std::to_string(steps[i].to + 1) + of) << "step " << i;
        EXPECT_TRUE(CurrentChosenAndInView()) << "step " << i;
    }
    // F3 from anywhere in the window while the bar shows
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_F3);
    EXPECT_EQ(Current(), found[0]);

    // a row the operator picks that was not found: the count only, and the next from there
    List()->SelectRow(found[4] + 1);
    EXPECT_EQ(Count(), "9 matches");
    press(Qt::Key_Return);
    EXPECT_EQ(Current(), found[5]);
    List()->SelectRow(found[4] + 1);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Current(), found[4]);

    // Escape closes the bar and forgets what it found
    press(Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Marked().empty());
    QTest::keyClick(List(), Qt::Key_F3);
    EXPECT_EQ(Current(), found[4]); // F3 is the bar's, and the bar is closed
}

// As the operator types, the rows found narrow, the current one kept while it still holds the
// text; typing back widens them; a text found nowhere keeps the row where it was.
TEST_F(LogFind, NarrowsAsTheOperatorTypes) {
    ShowLog(StepLog());
    List()->scrollToBottom(); // as after a fill
    view.OpenFind();
    const std::string typed = "Render3 in";
    int before = -1;
    for (size_t n = 1; n <= typed.size(); ++n) {
        QTest::keyClick(Bar()->Field(), typed[n - 1]);
        const std::vector<int> found = Holding(typed.substr(0, n));
        ASSERT_FALSE(found.empty()) << typed.substr(0, n);
        EXPECT_EQ(Marked(), found) << typed.substr(0, n);
        const auto at = std::find(found.begin(), found.end(), Current());
        ASSERT_NE(at, found.end()) << typed.substr(0, n);
        EXPECT_EQ(Count(),
                  std::to_string(at - found.begin() + 1) + " of " + std::to_string(found.size()));
        if (before >= 0 && std::find(found.begin(), found.end(), before) != found.end()) {
            EXPECT_EQ(Current(), before) << typed.substr(0, n);
        }
        before = Current();
    }
    // nothing holds it
    QTest::keyClicks(Bar()->Field(), "to");
    EXPECT_EQ(Count(), "No matches");
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(Current(), before);
    QTest::keyClick(Bar()->Field(), Qt::Key_Return);
    EXPECT_EQ(Current(), before);
    // typed back
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    EXPECT_EQ(Marked(), Holding("Render3 "));
    Bar()->Field()->clear();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(Count(), "");
}

// "Errors only" shows just the error rows of either log, finds among them, and shows every row
// again with the current one kept.
TEST_F(LogFind, ErrorsOnlyShowsTheErrorRows) {
    const struct {
        std::string text;
        LogGrammar grammar;
        const char* find;
    } logs[] = {{StepLog(), kJobLogGrammar, "delta"}, {kServerLog, kServerLogGrammar, "frame"}};
    for (const auto& log : logs) {
        ShowLog(log.text, log.grammar);
        view.OpenFind();
        std::vector<Shown> errors;
        for (const Shown& r : rows) {
            if (r.error) {
                errors.push_back(r);
            }
        }
        ASSERT_GE(errors.size(), 2u);
        Bar()->Field()->setText(log.find);

        QTest::mouseClick(Bar()->ErrorsOnly(), Qt::LeftButton);
        ASSERT_TRUE(Bar()->ErrorsOnly()->isChecked());
        ASSERT_EQ(view.RowCount(), static_cast<int>(errors.size())) << log.find;
        for (int r = 0; r < view.RowCount(); ++r) {
            EXPECT_EQ(view.RowProperty(r), "      " + errors[static_cast<size_t>(r)].label);
            EXPECT_EQ(view.RowValue(r), errors[static_cast<size_t>(r)].value);
            EXPECT_TRUE(List()->model()->index(r, 1).data(LogRowModel::kErrorRole).toBool());
        }
        EXPECT_EQ(Marked(), Holding(log.find, true)) << log.find;
        QTest::keyClick(Bar()->Field(), Qt::Key_Return);
        const Shown error = errors[static_cast<size_t>(Current())];
        EXPECT_TRUE(CurrentChosenAndInView());

        QTest::mouseClick(Bar()->ErrorsOnly(), Qt::LeftButton);
        EXPECT_EQ(view.RowCount(), static_cast<int>(rows.size()));
        EXPECT_EQ(view.RowValue(Current()), error.value); // the same row, among all
        EXPECT_EQ(Marked(), Holding(log.find));

        // closing the bar shows every row
        QTest::mouseClick(Bar()->ErrorsOnly(), Qt::LeftButton);
        QTest::mouseClick(Bar()->CloseButton(), Qt::LeftButton);
        EXPECT_FALSE(Bar()->ErrorsOnly()->isChecked());
        EXPECT_EQ(view.RowCount(), static_cast<int>(rows.size()));
    }
}

// A red that reads (4.5:1) on light and dark bases alike: darkened on a light one, lightened
// on a dark one, and still a red.
TEST(LogList, TheErrorRedReadsOnTheDesktopsBase) {
    const QColor bases[] = {QColor(255, 255, 255), QColor(239, 239, 239), QColor(192, 192, 192),
                            QColor(53, 53, 53),    QColor(35, 38, 41),    QColor(0, 0, 0),
                            QColor(0, 0, 64)};
    for (const QColor& base : bases) {
        const QColor red = CPropertyListCtrl::ErrorColor(base);
        const std::string name = base.name().toStdString();
        EXPECT_GE(Contrast(red, base), 4.5) << name;
        EXPECT_EQ(red.green(), red.blue()) << name;
        EXPECT_GT(red.red(), red.green() + 50) << name;
        if (Luminance(base) > 0.5) {
            EXPECT_EQ(red.green(), 0) << name;
        } else {
            EXPECT_EQ(red.red(), 255) << name;
        }
    }
}

// What the list paints: error rows in that red, the others in the list's blue, on a light
// palette and on a dark one.
TEST_F(LogFind, PaintsErrorRowsInTheRedOfItsBase) {
    const std::string blocks = "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88"; // full blocks
    ShowLog("ERR 2026/12/20 10:00:00 FR:1 SR:" + blocks + " ER:" + blocks + "\n" +
            "PRG 2026/12/20 10:00:01 FR:2 TM:1 SR:" + blocks + "\n");
    auto painted = [&](const QColor& colour) {
        const QImage image = List()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return n;
    };
    for (const QColor& base : {QColor(255, 255, 255), QColor(30, 30, 30)}) {
        QPalette p = view.palette();
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Text, base.lightness() > 128 ? Qt::black : Qt::white);
        view.setPalette(p);
        QCoreApplication::processEvents();
        EXPECT_GT(painted(CPropertyListCtrl::ErrorColor(base)), 100) << base.name().toStdString();
        EXPECT_GT(painted(CPropertyListCtrl::TextColor(base)), 100) << base.name().toStdString();
    }
}

// Ctrl+C puts the chosen rows on the clipboard, a line each: the time stamp, a tab, the value;
// while only errors show, the error rows chosen.
TEST_F(LogFind, CopiesTheChosenRowsAsLines) {
    ShowLog(StepLog());
    auto line = [&](const Shown& r) { return r.label + "\t" + r.value + "\n"; };
    auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers,
                          List()->visualRect(List()->model()->index(row, 1)).center());
    };
    click(1);
    click(3, Qt::ShiftModifier);
    click(6, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              line(rows[1]) + line(rows[2]) + line(rows[3]) + line(rows[6]));

    view.OpenFind();
    Bar()->ErrorsOnly()->setChecked(true);
    List()->selectAll();
    EXPECT_TRUE(view.CopySelectedRows());
    std::string errors;
    for (const Shown& r : rows) {
        errors += r.error ? line(r) : "";
    }
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), errors);

    List()->clearSelection();
    EXPECT_FALSE(view.CopySelectedRows());
}

} // namespace
