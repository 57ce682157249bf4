/*
 * Turns Qt's reachability updates and logind's sleep signal into networkChanged() and woke().
 * start() sets up the two subscriptions independently, so the lack of one source costs a log line
 * and leaves the other working.
 */
#include "agent/SystemWatch.h"

#include <QDBusConnection>
#include <QNetworkInformation>

#include "platform/AppLog.h"

namespace orv {

namespace {

// Unknown counts as usable, like Site and Online, so doubt about the network does not report it as
// down.
bool isUsable(QNetworkInformation::Reachability reachability) {
    return reachability != QNetworkInformation::Reachability::Disconnected &&
           reachability != QNetworkInformation::Reachability::Local;
}

}  // namespace

SystemWatch::SystemWatch(QObject* parent) : QObject(parent) {}

void SystemWatch::start() {
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        QNetworkInformation* info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    Q_EMIT networkChanged(isUsable(reachability));
                });
    } else {
        ORV_LOG(QStringLiteral("Refresh: no network reachability backend; the network counts as up"));
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    // The slot is given by name and takes one bool because the D-Bus signal carries one boolean.
    const bool subscribed =
        bus.isConnected() &&
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
    if (!subscribed)
        ORV_LOG(QStringLiteral("Refresh: no system bus; wake from sleep will not re-arm the schedules"));
}

void SystemWatch::prepareForSleep(bool goingToSleep) {
    // The signal comes twice per sleep: true before it, false after the wake.
    if (!goingToSleep) Q_EMIT woke();
}

}  // namespace orv
