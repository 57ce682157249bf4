/*
 * Turns stored text and the portal's number into enums, then settles on light or dark in a fixed
 * order: the user's explicit choice, the portal's scheme, the desktop palette.
 */
#include "app/Models/Common/Appearance.h"

#include "utils/UserDefaults.h"

namespace orv {

AppearancePreference AppearancePreference::fromRawValue(const std::optional<QString>& rawValue) {
    // An empty optional equals neither text, so an absent setting falls through to system without
    // a check of its own.
    if (rawValue == QLatin1String("light")) return light;
    if (rawValue == QLatin1String("dark")) return dark;
    return system;
}

QString AppearancePreference::rawValue() const {
    switch (m_value) {
        case light:
            return QStringLiteral("light");
        case dark:
            return QStringLiteral("dark");
        case system:
            break;
    }
    return QStringLiteral("system");
}

AppearancePreference AppearancePreference::stored(const qsw::UserDefaults& defaults) {
    return fromRawValue(defaults.string(QLatin1String(defaultsKey)));
}

std::optional<DesktopColorScheme> desktopColorScheme(quint32 portalValue) {
    // The value is unsigned, so the upper bound is enough: 2 becomes preferLight, 3 gives nothing.
    if (portalValue > 2) return std::nullopt;
    return DesktopColorScheme(portalValue);
}

Appearance resolveAppearance(AppearancePreference preference, std::optional<DesktopColorScheme> portal,
                             bool desktopPaletteIsDark) {
    switch (preference) {
        case AppearancePreference::light:
            return Appearance::light;
        case AppearancePreference::dark:
            return Appearance::dark;
        case AppearancePreference::system:
            break;
    }
    // A missing scheme and noPreference both match neither test and leave the decision to the
    // palette.
    if (portal == DesktopColorScheme::preferDark) return Appearance::dark;
    if (portal == DesktopColorScheme::preferLight) return Appearance::light;
    return desktopPaletteIsDark ? Appearance::dark : Appearance::light;
}

}  // namespace orv
