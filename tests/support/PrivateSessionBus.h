#pragma once
// A private D-Bus session bus for one test: a dbus-daemon started with the object and killed with it.
// `address` is empty when no daemon could be started (the test then skips itself, saying why).
//
// The bus starts no service on demand: a name is on it only while the test, or a program the test
// started, owns it. With the system's service files a look-up of a name nobody owns (the keyring a
// key look-up asks for) would start that daemon behind the test, in the runner's home, where it
// outlives the bus. The daemon's socket and configuration live in a folder of the bus's own, so it
// writes nothing in the runner's runtime folder either.
#include <QProcess>
#include <QString>

#include "support/TestSupport.h"

namespace orvtest {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString config = m_folder.file(QStringLiteral("session.conf"));
        // A session bus's own policy, without the service folders of a desktop session's.
        const QByteArray text =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=" +
            m_folder.path().toUtf8() +
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n";
        writeFile(config, text);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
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
    TempDir m_folder;
    QProcess m_daemon;
};

}  // namespace orvtest
