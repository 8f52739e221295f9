// The window's notifications as the desktop gets them, on a private session bus that the whole
// program uses as its session bus, with the tests' notification service on it and the simulator
// as the manager: the loss of the connection and its return, and a click that brings the window
// up on the job its notice names.

#include "app/clock_status_bar.h"
#include "notify/desktop_notifications.h"
#include "private_bus.h"
#include "res/resource_ids.h"
#include "support/frame_fixture.h"
#include "test_notification_service.h"
#include "tree/server_tree.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 5000;

PrivateBus* theBus = nullptr; // made in main, before anything asks for the session bus

class NotifyingWindow : public FrameFixture {
  protected:
    void SetUp() override {
        FrameFixture::SetUp();
        ASSERT_NE(theBus, nullptr);
        ASSERT_FALSE(theBus->Address().isEmpty()) << "dbus-daemon did not start";
        desk = std::make_unique<TestNotificationService>(theBus->Connect(ServiceName()),
                                                         QStringList{"body", "actions"});
        ASSERT_TRUE(desk->Register());
    }
    void TearDown() override {
        FrameFixture::TearDown();
        desk.reset();
    }
    // each test's service on a connection of its own
    static QString ServiceName() {
        return QString("service-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    bool Told(size_t n) {
        return QTest::qWaitFor([&] { return desk->notifies.size() >= n; }, kWaitMs);
    }
    QString Arg(size_t notice, int index) {
        return desk->notifies.at(notice).arguments().value(index).toString();
    }
    std::string Status() { return frame->StatusBar()->MessagePane()->text().toStdString(); }

    std::unique_ptr<TestNotificationService> desk;
};

TEST_F(NotifyingWindow, TheDesktopIsToldOfTheLossAndTheReturn) {
    OpenDemo();
    Pump();
    EXPECT_TRUE(desk->notifies.empty()) << "what the queue was at connect is no news";
    ASSERT_TRUE(sim->DropAllClients());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Session().SessionExists(); }, kWaitMs));
    ASSERT_TRUE(Told(1));
    EXPECT_EQ(Arg(0, 3), "Connection to 127.0.0.1 lost");
    EXPECT_FALSE(Arg(0, 4).isEmpty()) << "the transport's words";
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_EQ(Status(), "Disconnected from 127.0.0.1: reconnecting in 2 s");

    frame->Timers().Fire(ids::kReconnectTimer);
    ASSERT_TRUE(frame->Session().SessionExists());
    ASSERT_TRUE(Told(2));
    EXPECT_EQ(Arg(1, 3), "Connection to 127.0.0.1 restored");
    EXPECT_EQ(desk->notifies[1].arguments().value(1).toUInt(), 41u) << "in place of the loss";
    EXPECT_EQ(desk->notifies.size(), 2u) << "the queue as reloaded is no news either";
    EXPECT_EQ(Status(), "Ready");
}

TEST_F(NotifyingWindow, AClickBringsTheWindowUpOnTheJob) {
    OpenDemo();
    frame->SelectTreeRoot();
    ASSERT_NE(frame->Selection().jobName, "Logo_Spin");
    frame->showMinimized();
    Pump();
    frame->Notifications().Notifier().Show(
        {NoticeKind::Queue, "Logo_Spin completed", "33 frames in 00:12:34",
         "Logo_Spin completed: 33 frames in 00:12:34", "Logo_Spin"});
    ASSERT_TRUE(Told(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Notifications().Notifier().Remembered() == 1; },
                                kWaitMs));
    desk->Click(41);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame->Selection().jobName == "Logo_Spin"; }, kWaitMs));
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_NE(Status(), "Logo_Spin completed: 33 frames in 00:12:34") << "the desktop showed it";
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrivateBus bus;
    theBus = &bus;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    theBus = nullptr;
    return result;
}
