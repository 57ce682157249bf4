#pragma once
// What the desktop says about appearance, read from the freedesktop settings portal
// (org.freedesktop.portal.Settings on the session bus): the colour-scheme preference
// ("org.freedesktop.appearance" "color-scheme") and whether animations are on
// ("org.gnome.desktop.interface" "enable-animations", the desktop's reduce-motion switch).
//
// start() asks asynchronously and listens for SettingChanged; until an answer arrives, and on a
// desktop without the portal, both read as unknown. The signals fire on the main thread when a value
// arrives or changes. Main thread only.
#include <QDBusConnection>
#include <QObject>
#include <optional>

#include "app/Models/Common/Appearance.h"

class QDBusMessage;

namespace orv {

class DesktopSettings : public QObject {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";

    explicit DesktopSettings(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Sends the two reads and subscribes to changes; answers at once.
    void start();

    std::optional<DesktopColorScheme> colorScheme() const { return m_colorScheme; }
    // Nothing when the desktop does not say.
    std::optional<bool> animationsEnabled() const { return m_animationsEnabled; }
    // Motion is reduced when the desktop turned animations off.
    bool reducesMotion() const { return m_animationsEnabled == false; }

Q_SIGNALS:
    void colorSchemeChanged();
    void animationsChanged();

private Q_SLOTS:
    void settingChanged(const QDBusMessage& message);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    std::optional<DesktopColorScheme> m_colorScheme;
    std::optional<bool> m_animationsEnabled;
};

}  // namespace orv
