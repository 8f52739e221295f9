// The activity monitor's window over a status file the test writes, and the switch the main
// window holds: the command, the close box, a lost connection, a new connection.

#include "monitor/activity_monitor_dlg.h"
#include "monitor/activity_monitor_switch.h"
#include "monitor/status_file.h"
#include "support/files.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr int kTimer = 3;

class Monitor : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void WriteStatus(int32_t completed, int32_t total, int32_t frame, const std::string& text) {
        LocalStatusRecord r{};
        r.completed = completed;
        r.total = total;
        r.frame = frame;
        std::memcpy(r.message, text.data(), std::min(text.size(), sizeof r.message - 1));
        WriteWholeFile(folder + "/locstatx.$$$",
                       std::string(reinterpret_cast<const char*>(&r), sizeof r));
    }
    static void DeleteLaterNow() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the window shows: frame, percentage, message, bar.
    static std::string Shown(const CActivityMonitorDlg& w) {
        return w.FrameText().toStdString() + " | " + w.PercentText().toStdString() + " | " +
               w.MessageText().toStdString() + " | " + std::to_string(w.ProgressPosition());
    }

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    int closeRequests = 0;
};

TEST_F(Monitor, OpensWithPlaceholdersAtTheTopLeft) {
    CActivityMonitorDlg w([this] { ++closeRequests; }, folder);
    w.show();
    EXPECT_EQ(Shown(w), "? | 0 | None | 0");
    EXPECT_EQ(w.windowTitle(), "Local Server Activity Monitor");
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.parentWidget(), nullptr);
    EXPECT_EQ(w.pos(), QGuiApplication::primaryScreen()->geometry().topLeft());
    EXPECT_EQ(w.Timers().Period(kTimer), 1000); // the first reading is a second away
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        if (label->objectName().isEmpty()) { // the captions; the values are the file's
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    const QLabel* renderTime = w.findChild<QLabel*>("control1078");
    ASSERT_NE(renderTime, nullptr);
    EXPECT_FALSE(renderTime->isVisible());
    EXPECT_FALSE(renderTime->isEnabled());
}

TEST_F(Monitor, ShowsWhatTheStatusFileSays) {
    CActivityMonitorDlg w([this] { ++closeRequests; }, folder);
    w.Timers().Fire(kTimer);
    EXPECT_EQ(Shown(w), "? | 0 | Vantar Process not found | 0");

    struct Case {
        int32_t completed, total, frame;
        std::string shown;
    } cases[] = {
        {0, 100, 1, "1 | 0 | Rendering | 0"},
        {37, 100, 12, "12 | 37 | Rendering | 37"},
        {37, 1, 12, "12 | 3700 | Rendering | 100"}, // a total of 1 divides by 1; the bar is full
        {37, 0, 12, "12 | 3700 | Rendering | 100"},
        {250, 100, 40, "40 | 250 | Rendering | 100"},
        {-5, 100, 40, "40 | -5 | Rendering | 0"},
        {2147483647, 1, 9, "9 | 214748364700 | Rendering | 100"},
    };
    for (const Case& c : cases) {
        WriteStatus(c.completed, c.total, c.frame, "Rendering");
        w.Timers().Fire(kTimer);
        EXPECT_EQ(Shown(w), c.shown) << c.completed << " of " << c.total;
        EXPECT_EQ(w.findChild<QProgressBar*>("control1076")->value(), w.ProgressPosition());
    }

    // markup in the message is shown as text; a lost file is reported again
    WriteStatus(1, 2, 3, "<b>bold</b>");
    w.Timers().Fire(kTimer);
    EXPECT_EQ(w.findChild<QLabel*>("control1084")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Shown(w), "3 | 50 | <b>bold</b> | 50");
    std::remove((folder + "/locstatx.$$$").c_str());
    w.Timers().Fire(kTimer);
    EXPECT_EQ(Shown(w), "? | 0 | Vantar Process not found | 0");

    // without a folder to look in, nothing changes
    CActivityMonitorDlg unknown([] {}, "");
    unknown.Timers().Fire(kTimer);
    EXPECT_EQ(Shown(unknown), "? | 0 | None | 0");
}

TEST_F(Monitor, CloseBoxAndEscapeOnlyAskTheOwner) {
    CActivityMonitorDlg w([this] { ++closeRequests; }, folder);
    w.show();
    EXPECT_FALSE(w.close()); // the close is refused; the owner decides
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Monitor, SwitchOpensAndClosesTheWindow) {
    std::vector<bool> checks;
    ActivityMonitorSwitch monitor([&](bool on) { checks.push_back(on); }, folder);
    WriteStatus(37, 100, 12, "Rendering");

    monitor.OnLocalServerActivityMonitor();
    ASSERT_NE(monitor.Window(), nullptr);
    EXPECT_TRUE(monitor.On());
    EXPECT_TRUE(monitor.Window()->isVisible());
    monitor.Window()->Timers().Fire(kTimer);
    EXPECT_EQ(Shown(*monitor.Window()), "12 | 37 | Rendering | 37");

    // the close box: unchecked and off at once, the window gone once its handler has returned
    QPointer<CActivityMonitorDlg> first = monitor.Window();
    first->close();
    EXPECT_FALSE(monitor.On());
    EXPECT_EQ(monitor.Window(), nullptr);
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
    DeleteLaterNow();
    EXPECT_TRUE(first.isNull());

    // opened again: a fresh window with its placeholders until the first tick
    monitor.OnLocalServerActivityMonitor();
    ASSERT_NE(monitor.Window(), nullptr);
    EXPECT_EQ(Shown(*monitor.Window()), "? | 0 | None | 0");
    QPointer<CActivityMonitorDlg> second = monitor.Window();
    monitor.OnLocalServerActivityMonitor(); // the command again closes it
    EXPECT_FALSE(monitor.On());
    DeleteLaterNow();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(checks, (std::vector<bool>{true, false, true, false}));
}

TEST_F(Monitor, ALostConnectionClosesAndANewOneOpensOnlyWhenWanted) {
    std::vector<bool> checks;
    ActivityMonitorSwitch monitor([&](bool on) { checks.push_back(on); }, folder);
    monitor.Close(); // off and no window: nothing to do
    monitor.OpenIfWanted();
    EXPECT_TRUE(checks.empty());
    EXPECT_EQ(monitor.Window(), nullptr);

    monitor.OnLocalServerActivityMonitor();
    QPointer<CActivityMonitorDlg> window = monitor.Window();
    monitor.OpenIfWanted(); // a window exists already
    EXPECT_EQ(monitor.Window(), window);
    monitor.Close(); // what CloseSession does
    EXPECT_FALSE(monitor.On());
    EXPECT_EQ(monitor.Window(), nullptr);
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
    monitor.OpenIfWanted(); // off after the close: a new connection does not reopen it
    EXPECT_EQ(monitor.Window(), nullptr);
    EXPECT_EQ(checks, (std::vector<bool>{true, false}));

    // the main window's end takes an open window with it
    {
        ActivityMonitorSwitch last([](bool) {}, folder);
        last.OnLocalServerActivityMonitor();
        window = last.Window();
    }
    EXPECT_TRUE(window.isNull());
}

} // namespace
