// A manager that stalls in the middle of loading: the window keeps painting while the load
// waits, and a close request ends the wait as a lost connection, after which the window
// closes as usual with its settings saved, long before the record's 20-second time-out.

#include "app/clock_status_bar.h"
#include "support/farm_bytes.h"
#include "support/frame_fixture.h"
#include "support/script_peer.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

class PaintCounter : public QObject {
  public:
    std::atomic<int> paints{0};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(FrameFixture, ClosingTheWindowEndsAStalledLoad) {
    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Expect("LIST").Reply(ByteWriter().Int32(2).Raw(MakeServer("r1", 1)).Take()).Stall();
    peer.Start();
    WriteIniFor(peer.Port());

    frame = std::make_unique<CMainFrame>(&prompter);
    ASSERT_TRUE(frame->Create());
    frame->ActivateFrame();
    PaintCounter counter;
    frame->StatusBar()->installEventFilter(&counter);
    CMainFrame* window = frame.get();

    // What the window system does while the load waits for the second server: it asks for a
    // repaint, then the operator closes the window.
    QElapsedTimer clock;
    std::atomic<qint64> closedAt{0};
    std::thread desktop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        counter.paints = 0; // the window's first paint is long done; the load is waiting
        QMetaObject::invokeMethod(window->StatusBar(), [window] { window->StatusBar()->update(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        closedAt = clock.elapsed();
        QCoreApplication::postEvent(window, new QCloseEvent);
    });
    clock.start();
    for (int i = 0; i < 20 && window->isVisible(); ++i) {
        Pump(); // the posted connect runs here and waits on the manager
    }
    desktop.join();
    const qint64 done = clock.elapsed();

    EXPECT_FALSE(window->isVisible());
    EXPECT_LT(done - closedAt, 1000);
    EXPECT_GT(counter.paints.load(), 0);
    EXPECT_FALSE(frame->Session().SessionExists());
    EXPECT_EQ(frame->Model().ServerCount(), 0);
    EXPECT_TRUE(prompter.asked.empty()); // no transport error box for a window that closes
    EXPECT_NE(ReadIni().find("[Vantar]"), std::string::npos); // shut down as usual
    frame.reset();
    EXPECT_TRUE(peer.Finish().empty());
}

// The bar's repaints are limited while records pour in; when the load then waits, the window's
// turn shows the position the load has reached, not the last one painted.
TEST_F(FrameFixture, AStalledLoadShowsHowFarItCame) {
    constexpr int kJobs = 300;
    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Expect("LIST").Reply(ByteWriter().Int32(1).Raw(MakeServer("r1", 1)).Take());
    ByteWriter jobs;
    jobs.Int32(kJobs + 1); // one more than follow: the load waits for it
    for (int j = 0; j < kJobs; ++j) {
        jobs.Raw(MakeJob("job" + std::to_string(j), 0, j + 1));
    }
    peer.Expect("LJOB").Reply(jobs.Take()).Stall();
    peer.Start();
    WriteIniFor(peer.Port());

    frame = std::make_unique<CMainFrame>(&prompter);
    ASSERT_TRUE(frame->Create());
    frame->ActivateFrame();
    CMainFrame* window = frame.get();
    std::atomic<int> shown{-1};
    std::thread desktop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        QMetaObject::invokeMethod(window->StatusBar(), [window, &shown] {
            auto* bar = window->StatusBar()->findChild<QProgressBar*>();
            shown = bar != nullptr && bar->isVisible() ? bar->value() : -2;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QCoreApplication::postEvent(window, new QCloseEvent);
    });
    for (int i = 0; i < 20 && window->isVisible(); ++i) {
        Pump();
    }
    desktop.join();
    EXPECT_EQ(shown.load(), kJobs + 1); // waiting for the record after the last one
    frame.reset();
    peer.Finish();
}

} // namespace
