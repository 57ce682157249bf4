#pragma once
// User notifications through the desktop's org.freedesktop.Notifications server over D-Bus.
//
// That server knows neither our identifiers nor user info, and cannot list what it still shows, so
// this layer keeps them: identifier -> (server id, user info), remembered in a small JSON file so
// that a restarted agent still replaces its notifications (and carries a review count forward).
// An entry goes when the server says the notification was closed (by the user, or by a call);
// one that merely expired stays until it is replaced or closed. A click arrives as the "default"
// action; its user info goes to the activation handler. Permission is "the server answers".
//
// When the server announces "body-markup", bodies are escaped, so outside text (review titles and
// bodies) is shown as written and never read as markup.
//
// Main thread only; every D-Bus call is asynchronous, so a server in this very process (tests)
// cannot dead-lock it.
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

#include "agent/DesktopNotifications.h"

class QDBusPendingCallWatcher;

namespace orv {

class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    // The reason NotificationClosed gives for a notification whose time ran out.
    static constexpr uint closedBecauseExpired = 1;

    // `stateFile` keeps what the server lacks; it is read now and rewritten after each change.
    FreedesktopNotifications(QDBusConnection connection, QString stateFile, QObject* parent = nullptr);

    void add(const Request& request, QObject* context, Done done) override;
    void delivered(QObject* context, DeliveredDone done) override;
    void requestAuthorization(QObject* context, AuthorizationDone done) override;
    void setActivationHandler(Activation handler) override { m_activation = std::move(handler); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Entry {
        uint serverID = 0;
        QVariantMap userInfo;
    };
    void post(const Request& request, QObject* context, Done done);
    void load();
    void save() const;

    QDBusConnection m_connection;
    QString m_stateFile;
    std::optional<QStringList> m_capabilities;
    QHash<QString, Entry> m_entries;
    Activation m_activation;
};

}  // namespace orv
