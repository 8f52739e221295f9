#pragma once
// A session bus of the test's own: dbus-daemon started from a configuration written for it (no
// service directories, so nothing on the machine is started by a call), listening in a
// temporary directory, stopped when the fixture goes. The operator's own session bus is never
// reached: DBUS_SESSION_BUS_ADDRESS names the private bus while the fixture lives.

#include <QByteArray>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PrivateBus {
  public:
    PrivateBus() {
        if (!dir_.isValid()) {
            return;
        }
        const QString config = dir_.filePath("session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" +
                   dir_.path().toUtf8() +
                   "</listen>\n  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   // the session bus's own limit; the daemon's default of 128 calls awaiting
                   // their answer is a system bus's
                   "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
                   "</busconfig>\n");
        file.close();
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        if (!daemon_.waitForStarted(5000)) {
            return;
        }
        QByteArray line;
        while (!line.contains('\n') && daemon_.waitForReadyRead(5000)) {
            line += daemon_.readAllStandardOutput();
        }
        address_ = QString::fromUtf8(line.trimmed());
        if (!address_.isEmpty()) {
            previous_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        }
    }
    ~PrivateBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (!address_.isEmpty()) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return address_; }
    // A connection of its own to the bus, as another program would have (the service, the
    // client); closed with the bus.
    QDBusConnection Connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QByteArray previous_;
    std::vector<QString> names_;
};
