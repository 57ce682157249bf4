#pragma once
// Light or dark, and how the application picks one: the user's "appearancePreference" (system, light
// or dark) and, for "system", what the desktop says. Pure rules; the application's appearance
// controller feeds them with the stored preference, the desktop portal's answer and the desktop
// palette it started with.
#include <QString>
#include <optional>

namespace qsw {
class UserDefaults;
}

namespace orv {

enum class Appearance { light, dark };

class AppearancePreference {
public:
    enum Value { system, light, dark };

    // The user-defaults key of the choice.
    static constexpr const char* defaultsKey = "appearancePreference";

    constexpr AppearancePreference() = default;
    constexpr AppearancePreference(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "light" and "dark" exactly; any other text, or none, is "system".
    static AppearancePreference fromRawValue(const std::optional<QString>& rawValue);
    QString rawValue() const;
    // The stored choice ("system" when absent or not text).
    static AppearancePreference stored(const qsw::UserDefaults& defaults);

private:
    Value m_value = system;
};

// The desktop's colour-scheme preference as the settings portal reports it
// (org.freedesktop.appearance color-scheme: 0 none, 1 prefer dark, 2 prefer light).
enum class DesktopColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

// The portal's number to a scheme; nothing for a number the portal does not define.
std::optional<DesktopColorScheme> desktopColorScheme(quint32 portalValue);

// The appearance to use: the preference when it names one; for "system" the desktop portal's scheme
// when it states one, else the desktop palette (dark when its window colour is dark).
Appearance resolveAppearance(AppearancePreference preference, std::optional<DesktopColorScheme> portal,
                             bool desktopPaletteIsDark);

}  // namespace orv
