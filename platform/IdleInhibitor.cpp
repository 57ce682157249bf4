/*
 * Asks logind for the lock in the constructor and keeps the returned descriptor; every early
 * return leaves m_lock invalid, so isHeld() is false.
 */
#include "platform/IdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

namespace orv {

IdleInhibitor::IdleInhibitor(const QString& reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // logind reads these by position: what, who, why and mode.
    request << QStringLiteral("idle") << QStringLiteral("Orvenna") << reason << QStringLiteral("block");
    const QDBusMessage reply = bus.call(request, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // A reply argument that is not a descriptor converts to an invalid one.
    m_lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
}

}  // namespace orv
