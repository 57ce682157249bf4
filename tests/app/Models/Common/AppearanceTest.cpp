/*
 * Works out whether the app looks light or dark. The stored preference is read first and then
 * resolved against the desktop portal's color scheme and the palette. An explicit light or dark
 * choice wins over both, and the palette counts only when the portal is absent or has no
 * preference.
 */
#include <gtest/gtest.h>

#include "app/Models/Common/Appearance.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Appearance;
using orv::AppearancePreference;
using orv::DesktopColorScheme;

TEST(AppearanceTest, PreferenceReadsOnlyLightAndDarkAsChoices) {
    orvtest::TempDir dir;
    qsw::UserDefaults defaults(dir.file(QStringLiteral("d.json")));
    // Read before the key is written, so a missing value means system.
    EXPECT_EQ(AppearancePreference::stored(defaults), AppearancePreference::system);
    // Matching is exact: "Dark" with a capital and a boolean both fall back to system.
    for (const auto& [stored, expected] : std::vector<std::pair<QJsonValue, AppearancePreference::Value>>{
             {QStringLiteral("light"), AppearancePreference::light},
             {QStringLiteral("dark"), AppearancePreference::dark},
             {QStringLiteral("system"), AppearancePreference::system},
             {QStringLiteral("Dark"), AppearancePreference::system},
             {QJsonValue(true), AppearancePreference::system},
         }) {
        defaults.setValue(QStringLiteral("appearancePreference"), stored);
        EXPECT_EQ(AppearancePreference::stored(defaults), expected)
            << stored.toVariant().toString().toStdString();
    }
}

TEST(AppearanceTest, SystemFollowsThePortalThenThePalette) {
    struct Case {
        AppearancePreference::Value preference;
        std::optional<DesktopColorScheme> portal;
        bool paletteDark;
        Appearance expected;
    };
    // In the first two rows portal and palette both contradict the preference, so a wrong order of
    // precedence would show.
    const Case cases[] = {
        {AppearancePreference::light, DesktopColorScheme::preferDark, true, Appearance::light},
        {AppearancePreference::dark, DesktopColorScheme::preferLight, false, Appearance::dark},
        {AppearancePreference::system, DesktopColorScheme::preferDark, false, Appearance::dark},
        {AppearancePreference::system, DesktopColorScheme::preferLight, true, Appearance::light},
        {AppearancePreference::system, DesktopColorScheme::noPreference, true, Appearance::dark},
        {AppearancePreference::system, std::nullopt, false, Appearance::light},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orv::resolveAppearance(c.preference, c.portal, c.paletteDark), c.expected);
    EXPECT_EQ(orv::desktopColorScheme(1), DesktopColorScheme::preferDark);
    // A number with no matching scheme gives an empty optional, which then resolves like an absent
    // portal.
    EXPECT_FALSE(orv::desktopColorScheme(3).has_value());
}

}  // namespace
