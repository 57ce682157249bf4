#include "app/Services/Shell/DesktopSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orv {

namespace {
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// The portal wraps the value of Read in one more variant than the signal does; unwrap them all.
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
}  // namespace

DesktopSettings::DesktopSettings(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

void DesktopSettings::start() {
    if (!m_bus.isConnected()) return;
    m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                  QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    read(kAppearanceGroup, kColorSchemeKey);
    read(kInterfaceGroup, kAnimationsKey);
}

void DesktopSettings::read(const QString& group, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) return;  // no portal, or it does not know the key: stays unknown
        apply(group, key, reply.argumentAt(0));
    });
}

void DesktopSettings::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3) return;
    apply(arguments[0].toString(), arguments[1].toString(), arguments[2]);
}

void DesktopSettings::apply(const QString& group, const QString& key, const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    if (group == kAppearanceGroup && key == kColorSchemeKey) {
        bool ok = false;
        const uint number = value.toUInt(&ok);
        const auto scheme = ok ? desktopColorScheme(number) : std::nullopt;
        if (scheme == m_colorScheme) return;
        m_colorScheme = scheme;
        Q_EMIT colorSchemeChanged();
    } else if (group == kInterfaceGroup && key == kAnimationsKey) {
        if (value.metaType() != QMetaType::fromType<bool>()) return;
        if (m_animationsEnabled == value.toBool()) return;
        m_animationsEnabled = value.toBool();
        Q_EMIT animationsChanged();
    }
}

}  // namespace orv
