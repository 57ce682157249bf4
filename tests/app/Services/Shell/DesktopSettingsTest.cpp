// The desktop settings portal read over a private session bus, and the appearance it leads to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStyle>

#include "app/Services/Shell/DesktopSettings.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

// The portal's Settings interface, as small as a desktop's: Read answers the value wrapped in one
// more variant, as the portal does, and an error for a setting it does not know.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Keyed as "group/key", the form Read builds from its two arguments. Values go in plain,
    // because Read adds the variant layers itself.
    QVariantMap values;

public Q_SLOTS:
    // Looks the setting up under its joined name. An unknown one is answered with a D-Bus error
    // rather than an empty value, so the client meets the same two outcomes as with a desktop.
    QDBusVariant Read(const QString& group, const QString& key) {
        const QString name = group + QLatin1Char('/') + key;
        if (!values.contains(name)) {
            // An error reply sent through QDBusContext takes the place of the normal one, so the
            // empty value returned next never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The return type gives the outer variant and the QDBusVariant inside it the second. With
        // one layer less, the client would not be tested against the double wrapping.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(name))));
    }
};

TEST(DesktopSettingsTest, ReadsTheSchemeAndAnimationsAndFollowsChanges) {
    orvtest::PrivateSessionBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
    // Two separately named connections in one process, so calls and signals between client and
    // portal really travel over the bus.
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal"));
    QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal-client"));
    ASSERT_TRUE(portalBus.isConnected() && clientBus.isConnected());
    FakePortal portal;
    // Unsigned, and the 1 is what the client must report as preferDark. The animation setting is
    // left out on purpose, which sends its read down the error path.
    portal.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), 1u);
    // The object is exported before the service name is taken, so whoever sees the name also finds
    // the object behind it.
    ASSERT_TRUE(portalBus.registerObject(QString::fromLatin1(orv::DesktopSettings::path), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(orv::DesktopSettings::service)));
    // A first round trip, so the client connection is fully set up before anything subscribes on it.
    ASSERT_TRUE(
        clientBus.interface()->isServiceRegistered(QString::fromLatin1(orv::DesktopSettings::service)));

    {
        // The inner scope ends the settings object before its connection is closed at the end of
        // the test.
        orv::DesktopSettings settings(clientBus);
        int schemeChanges = 0;
        QObject::connect(&settings, &orv::DesktopSettings::colorSchemeChanged, [&] { ++schemeChanges; });
        settings.start();
        // The portal's slot runs on this same thread, so no answer can come until waitUntil lets
        // events through.
        EXPECT_FALSE(settings.colorScheme().has_value());  // nothing until the answer arrives
        ASSERT_TRUE(orvtest::waitUntil([&] { return settings.colorScheme().has_value(); }));
        EXPECT_EQ(settings.colorScheme(), orv::DesktopColorScheme::preferDark);
        // The portal knows no animation setting: motion is not reduced.
        EXPECT_FALSE(settings.reducesMotion());

        orvtest::TempDir dir;
        qsw::UserDefaults defaults(dir.file(QStringLiteral("d.json")));
        // The controller changes the palette of the whole application, which other tests in the
        // process share.
        const QPalette before = QApplication::palette();
        {
            // Built once the scheme is known, so the dark appearance is expected at once, without
            // a wait.
            orv::AppearanceController controller(settings, defaults);
            EXPECT_EQ(controller.appearance(), orv::Appearance::dark);
            EXPECT_EQ(orv::ColorRoles::appearanceOf(QApplication::palette()), orv::Appearance::dark);
            EXPECT_NE(qobject_cast<orv::ApplicationStyle*>(QApplication::style()), nullptr);

            // The desktop switches to light, then the user picks dark.
            auto changed = QDBusMessage::createSignal(QString::fromLatin1(orv::DesktopSettings::path),
                                                      QString::fromLatin1(orv::DesktopSettings::interface),
                                                      QStringLiteral("SettingChanged"));
            // The signal carries group, key and value, with the value in a single variant, unlike
            // the doubly wrapped answer of Read. Here 2 stands for light.
            changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                    << QVariant::fromValue(QDBusVariant(2u));
            portalBus.send(changed);
            ASSERT_TRUE(
                orvtest::waitUntil([&] { return controller.appearance() == orv::Appearance::light; }));
            // One change from no scheme to dark when the first answer came, one from dark to light
            // by the signal.
            EXPECT_EQ(schemeChanges, 2);
            // The preference is written straight to the defaults, so the controller has to be
            // told. The desktop still says light, which shows that the user's choice wins.
            defaults.setValue(QStringLiteral("appearancePreference"), QStringLiteral("dark"));
            controller.preferenceDidChange();
            EXPECT_EQ(orv::ColorRoles::appearanceOf(QApplication::palette()), orv::Appearance::dark);

            auto animations = QDBusMessage::createSignal(QString::fromLatin1(orv::DesktopSettings::path),
                                                         QString::fromLatin1(orv::DesktopSettings::interface),
                                                         QStringLiteral("SettingChanged"));
            // The meaning is inverted: animations switched off must turn reducesMotion on. The
            // first read of this setting failed, so the signal brings its first value.
            animations << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
                       << QVariant::fromValue(QDBusVariant(false));
            portalBus.send(animations);
            ASSERT_TRUE(orvtest::waitUntil([&] { return settings.reducesMotion(); }));
        }
        // Restored only after the controller is gone, so it cannot set its own palette over this
        // one.
        QApplication::setPalette(before);
    }
    // Qt keeps named connections for the whole process, and connecting again under a kept name
    // would give back the old one.
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
}

}  // namespace

#include "DesktopSettingsTest.moc"
