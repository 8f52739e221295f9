// The activity monitor's window over a status file the test writes, and the switch the main
// window holds: the command, the close box, a lost connection, a new connection.

#include "monitor/activity_monitor_dlg.h"
#include "monitor/activity_monitor_switch.h"
#include "monitor/status_file.h"
#include "support/files.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

    // a named pipe or a directory in the file's place is no status file, and the window never
    // waits on the pipe (the alarm ends a test that does)
    const std::string path = folder + "/locstatx.$$$";
    alarm(10);
    for (auto make : {+[](const char* p) { return mkfifo(p, 0600); },
                      +[](const char* p) { return mkdir(p, 0700); }}) {
        WriteStatus(37, 100, 12, "Rendering");
        w.Timers().Fire(kTimer);
        ASSERT_EQ(Shown(w), "12 | 37 | Rendering | 37");
        std::remove(path.c_str());
        ASSERT_EQ(make(path.c_str()), 0);
        w.Timers().Fire(kTimer);
        EXPECT_EQ(Shown(w), "? | 0 | Vantar Process not found | 0");
        std::filesystem::remove(path);
    }
    alarm(0);

    // without a folder to look in, nothing changes
    CActivityMonitorDlg unknown([] {}, "");
    unknown.Timers().Fire(kTimer);
    EXPECT_EQ(Shown(unknown), "? | 0 | None | 0");
}

// Every value's control holds its text whole: a percentage of four digits and more grows to
// the left without covering "% Complete:", a long message widens the window up to the screen,
// and texts that fit leave every control where the template put it.
TEST_F(Monitor, EveryValueFitsItsControl) {
    CActivityMonitorDlg w([this] { ++closeRequests; }, folder);
    w.show();
    std::map<QWidget*, QRect> placed;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        placed[c] = c->geometry();
    }
    const QSize size = w.size();
    const auto* percent = w.findChild<QLabel*>("control1079");
    const auto* frame = w.findChild<QLabel*>("control1077");
    const auto* message = w.findChild<QLabel*>("control1084");
    const auto* bar = w.findChild<QProgressBar*>("control1076");
    const QLabel* complete = nullptr;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        complete = l->text() == "% Complete:" ? l : complete;
    }
    ASSERT_TRUE(percent && frame && message && bar && complete);
    auto holds = [](const QLabel* l) {
        return l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
    };
    const int screenWidth = w.screen()->availableGeometry().width();

    struct Case {
        int32_t completed, total, frame;
        std::string message;
    } cases[] = {
        {37, 100, 12, "Rendering"},
        {37, 0, -2147483647 - 1, "Rendering"},           // 3700, and the widest frame
        {999, 1, 12, std::string(40, 'W')},              // 99900, and a message past its control
        {-2147483647 - 1, 1, 12, std::string(259, 'W')}, // wider than any screen
        {100, 100, 888888, "Message"},
    };
    for (const Case& c : cases) {
        WriteStatus(c.completed, c.total, c.frame, c.message);
        w.Timers().Fire(kTimer);
        const std::string what = w.PercentText().toStdString();
        EXPECT_EQ(w.PercentText().toLongLong(), StatusPercentage(c.completed, c.total));
        EXPECT_EQ(w.FrameText(), QString::number(c.frame));
        for (const QLabel* l : {percent, frame, message}) {
            EXPECT_TRUE(holds(l)) << l->objectName().toStdString() << " " << what;
        }
        // nothing cut by the window's edges, nothing covered
        EXPECT_GE(percent->x(), 0) << what;
        EXPECT_LT(percent->geometry().right(), complete->x()) << what;
        EXPECT_LT(complete->geometry().right(), bar->x()) << what;
        for (const QLabel* l : {frame, message}) {
            EXPECT_LT(l->geometry().right(), w.width()) << what;
        }
        EXPECT_LE(w.width(), std::max(size.width(), screenWidth)) << what;
        EXPECT_EQ(w.height(), size.height());
        if (message->text() == QString::fromStdString(c.message)) {
            EXPECT_TRUE(message->toolTip().isEmpty());
        } else { // too long for the screen: it ends in an ellipsis and shows whole in the tip
            EXPECT_EQ(c.message.size(), 259u);
            EXPECT_TRUE(message->text().endsWith(QChar(0x2026)));
            EXPECT_EQ(message->toolTip(), QString::fromStdString(c.message));
        }
    }
    // back to texts that fit: the template's places again
    EXPECT_EQ(w.size(), size);
    for (const auto& [c, rect] : placed) {
        EXPECT_EQ(c->geometry(), rect) << c->objectName().toStdString();
    }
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
