#pragma once
// A desktop's notification server (org.freedesktop.Notifications), as small as the agent needs, on a
// D-Bus bus of the test's own (PrivateSessionBus, or the session a KeyringSession runs in): it keeps
// every notification shown and sends the signals a test gives it (a click, a close).
//
// Made with a bus address, it connects under its own connection name and registers itself there;
// `isServing()` says whether that worked. The destructor gives the name up and disconnects.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace orvtest {

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    struct Shown {
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
    };

    // `connectionName`: unique among the connections the test holds at once.
    explicit FakeNotificationServer(const QString& busAddress, const QString& connectionName = QStringLiteral(
                                                                   "fake-notification-server"));
    ~FakeNotificationServer() override;
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    bool isServing() const { return m_serving; }
    QDBusConnection bus() const { return m_bus; }

    // Sends the interface's signal `name` about notification `id` with one more argument:
    // "ActionInvoked" with an action key, "NotificationClosed" with a reason.
    void send(const char* name, uint id, const QVariant& argument);

    QStringList summaries() const;
    QStringList bodies() const;

    QList<Shown> shown;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);
    uint Notify(const QString& appName, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_serving = false;
};

}  // namespace orvtest
