// An idle window costs the machine nothing it does not show: the real main window, connected to
// the frozen demo manager, is left alone for five seconds in its own event loop, and every time
// the main thread's event dispatcher wakes is counted. What woke it is listed beside the count:
// the timer events by the window that owns the timer, and the other events delivered.

#include "app/main_frame.h"
#include "support/sim_process.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"

#include "frame_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kIdleMs = 5000;

// Counts what the application delivers, by the kind of event and, for timer events, by the
// object that owns the timer: a window's timers are children of that window.
class DeliveryCounter : public QObject {
  public:
    explicit DeliveryCounter(const QObject* own) : own_(own) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == own_) {
            return false;
        }
        if (event->type() == QEvent::Timer) {
            const QObject* owner = watched->parent() != nullptr ? watched->parent() : watched;
            const std::string name = owner->objectName().toStdString();
            ++timers[owner->metaObject()->className() + (name.empty() ? "" : " " + name)];
        } else {
            ++others[QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type())];
        }
        return false;
    }
    std::map<std::string, int> timers;
    std::map<std::string, int> others;

  private:
    const QObject* own_; // the benchmark's own timer
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TemporaryWorkingDirectory dir;

    SimProcess sim({"--scenario", "demo", "--speed", "0"});
    if (!sim.Running()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    TestPrompter prompter;
    CMainFrame frame(&prompter);
    if (!ShowWindowFor(frame, sim.Port(), 1000, 700)) {
        return 1;
    }
    frame.OnConnect();
    if (!frame.Session().SessionExists()) {
        std::fprintf(stderr, "the window did not connect\n");
        return 1;
    }
    // the connection's own paints and posted commands settle first
    {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int wakeups = 0;
    const auto counting =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    QEventLoop idle;
    QTimer end;
    DeliveryCounter delivered(&end);
    app.installEventFilter(&delivered);
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    std::chrono::steady_clock::time_point t1;
    QObject::connect(&end, &QTimer::timeout, &idle, [&] {
        // the wake-up that ends the benchmark is not the window's
        t1 = std::chrono::steady_clock::now();
        QObject::disconnect(counting);
        app.removeEventFilter(&delivered);
        idle.quit();
    });
    const auto t0 = std::chrono::steady_clock::now();
    end.start(kIdleMs);
    idle.exec();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    if (!frame.Session().SessionExists()) {
        std::fprintf(stderr, "the connection was lost while idle\n");
        return 1;
    }

    std::printf("idle %.1f s, connected to the demo, %s: %d wake-ups; timer events:", seconds,
                dispatcher->metaObject()->className(), wakeups);
    const char* separator = " ";
    for (const auto& [owner, n] : delivered.timers) {
        std::printf("%s%s %d", separator, owner.c_str(), n);
        separator = ", ";
    }
    std::printf("; other events:");
    separator = " ";
    for (const auto& [type, n] : delivered.others) {
        std::printf("%s%s %d", separator, type.c_str(), n);
        separator = ", ";
    }
    std::printf("\n");
    std::printf("idle wakeups/s: %.1f\n", static_cast<double>(wakeups) / seconds);
    return 0;
}
