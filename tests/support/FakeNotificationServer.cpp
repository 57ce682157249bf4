/*
 * Exports the object's slots on its own bus connection, so incoming calls append to `shown`, which
 * the text getters read back in arrival order.
 */
#include "support/FakeNotificationServer.h"

#include <QDBusMessage>

namespace orvtest {

FakeNotificationServer::FakeNotificationServer(const QString& busAddress, const QString& connectionName)
    : m_connectionName(connectionName), m_bus(QDBusConnection::connectToBus(busAddress, connectionName)) {
    // Stops at the first failure; the object goes up before the name, so whoever sees the name
    // owned can already call it.
    m_serving = m_bus.isConnected() &&
                m_bus.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportAllSlots) &&
                m_bus.registerService(QString::fromLatin1(service));
}

FakeNotificationServer::~FakeNotificationServer() {
    if (m_bus.isConnected()) {
        m_bus.unregisterService(QString::fromLatin1(service));
        m_bus.unregisterObject(QString::fromLatin1(path));
    }
    // Frees the connection name for reuse by a later instance; needed even when connecting failed.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FakeNotificationServer::send(const char* name, uint id, const QVariant& argument) {
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(service),
                                                      QString::fromLatin1(name));
    // The variant is sent as the type it holds, so a close reason must be a uint, not an int.
    message << id << argument;
    m_bus.send(message);
}

QStringList FakeNotificationServer::summaries() const {
    QStringList out;
    for (const Shown& one : shown) out << one.summary;
    return out;
}

QStringList FakeNotificationServer::bodies() const {
    QStringList out;
    for (const Shown& one : shown) out << one.body;
    return out;
}

// Over D-Bus the return value comes first, then the reference parameters in order.
QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& specVersion) {
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

uint FakeNotificationServer::Notify(const QString&, uint replaces, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap&,
                                    int) {
    shown.append({replaces, summary, body, actions});
    // A replacement is also appended but keeps its ID: new, replace 41, new gives 41, 41, 43.
    return replaces ? replaces : uint(shown.size() + 40);
}

}  // namespace orvtest
