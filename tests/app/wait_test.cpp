// A manager that stalls in the middle of loading: the window keeps painting while the load
// waits, and a close request ends the wait as a lost connection, after which the window
// closes as usual with its settings saved, long before the record's 20-second time-out.

#include "app/clock_status_bar.h"
#include "support/farm_bytes.h"
#include "support/frame_fixture.h"
#include "support/script_peer.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
