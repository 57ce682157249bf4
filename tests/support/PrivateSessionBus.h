#pragma once
// A private D-Bus session bus for one test: a dbus-daemon started with the object and killed with it.
// `address` is empty when no daemon could be started (the test then skips itself, saying why).
#include <QProcess>
#include <QString>

namespace orvtest {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address;

private:
    QProcess m_daemon;
};

}  // namespace orvtest
