#pragma once
// A small notification service for the tests: it owns org.freedesktop.Notifications on the bus
// it is given, records every Notify call as it came (the message, so its types are checked
// too), answers each with the next id, and sends the signals a desktop sends when the operator
// clicks or closes a notice. It can also answer with an error, or not at all.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <vector>

class TestNotificationService : public QDBusVirtualObject {
  public:
    enum class Answer { Id, Error, Nothing };

    TestNotificationService(QDBusConnection bus, QStringList capabilities)
        : bus_(std::move(bus)), capabilities_(std::move(capabilities)) {}
    ~TestNotificationService() override {
        bus_.unregisterService(kName);
        bus_.unregisterObject(kPath);
    }

    bool Register() {
        return bus_.registerVirtualObject(kPath, this) && bus_.registerService(kName);
    }

    // The desktop's signals, as the operator's click or close makes them.
    void Click(uint id, const QString& action = "default") {
        bus_.send(QDBusMessage::createSignal(kPath, kName, "ActionInvoked") << id << action);
    }
    void Closed(uint id) {
        bus_.send(QDBusMessage::createSignal(kPath, kName, "NotificationClosed") << id << 2u);
    }

    std::vector<QDBusMessage> notifies;
    int capabilityCalls = 0;
    Answer answer = Answer::Id;
    uint nextId = 41;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kName) {
            return false;
        }
        if (message.member() == "GetCapabilities") {
            ++capabilityCalls;
            connection.send(message.createReply(capabilities_));
            return true;
        }
        if (message.member() != "Notify") {
            return false;
        }
        notifies.push_back(message);
        if (answer == Answer::Id) {
            connection.send(message.createReply(QVariant::fromValue(nextId++)));
        } else if (answer == Answer::Error) {
            connection.send(
                message.createErrorReply("org.freedesktop.DBus.Error.Failed", "not today"));
        }
        return true;
    }
    QString introspect(const QString& /*path*/) const override {
        return "<interface name=\"org.freedesktop.Notifications\"/>";
    }

    static constexpr const char* kName = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

  private:
    QDBusConnection bus_;
    QStringList capabilities_;
};
