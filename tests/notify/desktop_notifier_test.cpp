// The desktop notifications on a private session bus with a small notification service of the
// test's own: what Notify is sent, a click that brings the window to the job, a restored
// connection's notice in place of the lost one, and the status bar when there is no service,
// the service refuses, or it never answers.

#include "notify/desktop_notifications.h"
#include "private_bus.h"
#include "support/farm_bytes.h"
#include "support/working_directory.h"
#include "test_notification_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

Notice Completed() {
    return {NoticeKind::Queue, "Logo_Spin completed", "33 frames in 00:12:34",
            "Logo_Spin completed: 33 frames in 00:12:34", "Logo_Spin"};
}

class DesktopNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start"; }

    // A service with these capabilities, owning the name, on a connection of its own.
    TestNotificationService& StartService(QStringList capabilities = {"body", "actions"}) {
        service = std::make_unique<TestNotificationService>(bus.Connect("service"), capabilities);
        EXPECT_TRUE(service->Register());
        return *service;
    }
    std::unique_ptr<DesktopNotifier> MakeNotifier() {
        return std::make_unique<DesktopNotifier>(
            bus.Connect("client"), [this](const std::string& job) { shown.push_back(job); },
            [this](const QString& text) { status.push_back(text.toStdString()); });
    }

    PrivateBus bus;
    std::unique_ptr<TestNotificationService> service;
    std::vector<std::string> shown;
    std::vector<std::string> status;
};

QVariantMap Hints(const QDBusMessage& m) {
    return qdbus_cast<QVariantMap>(m.arguments().value(6).value<QDBusArgument>());
}

TEST_F(DesktopNotifierTest, NotifyCarriesTheNoticeAndAClickShowsItsJob) {
    TestNotificationService& desk = StartService();
    auto notifier = MakeNotifier();
    notifier->Show(Completed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == 1; }, kWaitMs));
    const QDBusMessage& m = desk.notifies.front();
    EXPECT_EQ(m.signature(), "susssasa{sv}i");
    const QList<QVariant> a = m.arguments();
    EXPECT_EQ(a.value(0).toString(), "Ovra Queue Manager");
    EXPECT_EQ(a.value(1).toUInt(), 0u);
    EXPECT_EQ(a.value(2).toString(), "ovra-queue-manager");
    EXPECT_EQ(a.value(3).toString(), "Logo_Spin completed");
    EXPECT_EQ(a.value(4).toString(), "33 frames in 00:12:34");
    EXPECT_EQ(a.value(5).toStringList(), (QStringList{"default", "Show"}));
    const QVariantMap hints = Hints(m);
    EXPECT_EQ(hints.value("desktop-entry").toString(), "ovra-queue-manager");
    EXPECT_EQ(hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(hints.value("urgency").toInt(), 1);
    EXPECT_FALSE(hints.contains("category"));
    EXPECT_EQ(a.value(7).toInt(), -1);
    // the id the service gave is what its signals name
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->Remembered() == 1; }, kWaitMs));

    desk.Click(41 + 100); // another program's notice
    desk.Click(41, "other-action");
    desk.Click(41);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, kWaitMs));
    EXPECT_EQ(shown, (std::vector<std::string>{"Logo_Spin"}));
    desk.Closed(41);
    desk.Click(41); // gone from the screen: nothing to show any more
    Notice other = Completed();
    other.job = "Other";
    notifier->Show(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == 2; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->Remembered() == 1; }, kWaitMs));
    desk.Click(42, "Show");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, kWaitMs));
    EXPECT_EQ(shown, (std::vector<std::string>{"Logo_Spin", "Other"}));
    EXPECT_TRUE(status.empty());

    // a service that never says it closed its notices: only the latest are remembered
    const size_t many = DesktopNotifier::kRemembered + 20;
    for (size_t i = 0; i < many; ++i) {
        notifier->Show(Completed());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == many + 2; }, kWaitMs));
    const auto last = static_cast<uint>(42 + many);
    desk.Click(last); // answered last: once it counts, every answer is in
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, kWaitMs));
    EXPECT_EQ(notifier->Remembered(), DesktopNotifier::kRemembered);
    desk.Click(43); // among the oldest, forgotten
    desk.Click(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 4; }, kWaitMs));
    EXPECT_EQ(shown.size(), 4u); // the signals come in order: 43's would have come first
}

TEST_F(DesktopNotifierTest, ARestoredConnectionTakesTheLostOnesPlace) {
    TestNotificationService& desk = StartService();
    auto notifier = MakeNotifier();
    notifier->Show({NoticeKind::ConnectionLost, "Connection to farm-a lost", "reset", "", ""});
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->Remembered() == 1; }, kWaitMs));
    notifier->Show({NoticeKind::ConnectionRestored, "Connection to farm-a restored", "", "", ""});
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == 2; }, kWaitMs));
    const QVariantMap lost = Hints(desk.notifies[0]);
    EXPECT_EQ(lost.value("urgency").toInt(), 2);
    EXPECT_EQ(lost.value("category").toString(), "network.disconnected");
    EXPECT_EQ(desk.notifies[1].arguments().value(1).toUInt(), 41u); // replaces the lost one
    EXPECT_EQ(Hints(desk.notifies[1]).value("category").toString(), "network.connected");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->Remembered() == 2; }, kWaitMs));
    desk.Click(42); // a connection's notice brings the window up on no job
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, kWaitMs));
    EXPECT_EQ(shown, (std::vector<std::string>{""}));
}

// A service that reads the body as markup gets a job's name as text, not as tags.
TEST_F(DesktopNotifierTest, AMarkupBodyIsEscaped) {
    for (const bool markup : {false, true}) {
        TestNotificationService& desk =
            StartService(markup ? QStringList{"body", "body-markup"} : QStringList{"body"});
        auto notifier = MakeNotifier();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.capabilityCalls == 1; }, kWaitMs));
        EXPECT_EQ(QTest::qWaitFor([&] { return notifier->BodyMarkup(); }, markup ? kWaitMs : 100),
                  markup);
        notifier->Show({NoticeKind::Queue, "2 jobs completed", "A&B and <Shot>", "", "A&B"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == 1; }, kWaitMs));
        EXPECT_EQ(desk.notifies[0].arguments().value(4).toString(),
                  markup ? "A&amp;B and &lt;Shot&gt;" : "A&B and <Shot>");
        EXPECT_EQ(desk.notifies[0].arguments().value(3).toString(), "2 jobs completed");
        notifier.reset();
        service.reset();
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("service");
    }
}

// Without a service the status bar says what the notice would have: when nobody owns the name,
// when the service answers with an error, when there is no bus at all, and when the service
// never answers (after the call's time-out; nothing waits for it meanwhile).
TEST_F(DesktopNotifierTest, WithoutAServiceTheStatusBarSaysIt) {
    const std::string line = Completed().line;
    auto notifier = MakeNotifier();
    notifier->Show(Completed());
    EXPECT_TRUE(status.empty()); // asked, not yet answered
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.size() == 1; }, kWaitMs));
    EXPECT_EQ(status.back(), line);

    TestNotificationService& desk = StartService();
    desk.answer = TestNotificationService::Answer::Error;
    notifier->Show(Completed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.size() == 2; }, kWaitMs));
    EXPECT_EQ(desk.notifies.size(), 1u);

    DesktopNotifier nowhere(
        QDBusConnection::connectToBus("unix:path=" + QDir::tempPath() + "/no-such-bus", "none"),
        [](const std::string&) {},
        [&](const QString& text) { status.push_back(text.toStdString()); });
    nowhere.Show(Completed());
    EXPECT_EQ(status.size(), 3u); // at once: there is nothing to ask
    QDBusConnection::disconnectFromBus("none");

    desk.answer = TestNotificationService::Answer::Nothing;
    notifier->Show(Completed());
    QTest::qWait(DesktopNotifier::kCallTimeoutMs / 2);
    EXPECT_EQ(status.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.size() == 4; },
                                DesktopNotifier::kCallTimeoutMs + kWaitMs));
    EXPECT_EQ(status.back(), line);
    EXPECT_TRUE(shown.empty());
}

void Load(QueueModel& m, uint16_t state) {
    m.BeginLoad();
    JobRecord r = MakeJob("Logo_Spin", 0);
    r.state = state;
    r.firstFrame = 1;
    r.lastFrame = 33;
    r.everyNth = 1;
    r.started = SYSTEMTIME{2026, 12, 1, 21, 10, 0, 0, 0};
    r.finished = SYSTEMTIME{2026, 12, 1, 21, 10, 12, 34, 0};
    m.AppendJob(r);
    m.EndLoad(true);
}

// Holds back every timer of the program while it lives, as the window's turn in a wait does.
struct HoldTimers : QObject {
    HoldTimers() { QCoreApplication::instance()->installEventFilter(this); }
    ~HoldTimers() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer) {
            return false;
        }
        held = held || qobject_cast<QTimer*>(watched) != nullptr;
        return true;
    }
    bool held = false;
};

// The object the window holds: a load's news reaches the desktop once the event loop runs, and
// a click on it asks the window for the job.
TEST_F(DesktopNotifierTest, TheWindowsNotificationsFollowTheQueue) {
    TestNotificationService& desk = StartService();
    TemporaryWorkingDirectory dir;
    QueueModel model;
    ManagerSession session(model);
    JobProgressCache progress(model);
    FailureReasons reasons(model);
    Preferences preferences;
    preferences.notifyJobCompleted = true;
    DesktopNotifications notifications(
        model, session, reasons, progress, preferences,
        [this](const std::string& job) { shown.push_back(job); },
        [this](const QString& text) { status.push_back(text.toStdString()); },
        bus.Connect("client"));
    Load(model, kJobActive);
    Load(model, kJobComplete);
    EXPECT_TRUE(desk.notifies.empty()); // told from the event loop, not from inside the load
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.notifies.size() == 1; }, kWaitMs));
    EXPECT_EQ(desk.notifies[0].arguments().value(3).toString(), "Logo_Spin completed");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return notifications.Notifier().Remembered() == 1; }, kWaitMs));
    {
        // while an exchange with the manager waits the window takes turns without timers: the
        // click comes in then, but the window is shown the job only after the exchange
        HoldTimers wait;
        desk.Click(41);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wait.held; }, kWaitMs));
        EXPECT_TRUE(shown.empty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, kWaitMs));
    EXPECT_EQ(shown, (std::vector<std::string>{"Logo_Spin"}));
    EXPECT_TRUE(status.empty());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
