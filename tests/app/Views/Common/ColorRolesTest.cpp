/*
 * Checks the colour table and its helpers against fixed numbers, and that a palette built for an
 * appearance can be read back as that appearance. That round trip matters because widgets find
 * their appearance through their palette.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/Views/Common/ColorRoles.h"

namespace {

using orv::Appearance;
using orv::ColorRole;
using orv::ColorRoles;

TEST(ColorRolesTest, EveryRoleDiffersBetweenAppearancesWhereItMust) {
    // Text and backgrounds must flip; a role that came out the same in both would be unreadable in one.
    for (const ColorRole role : {ColorRole::label, ColorRole::secondaryLabel, ColorRole::windowBackground,
                                 ColorRole::textBackground}) {
        EXPECT_NE(ColorRoles::color(role, Appearance::light), ColorRoles::color(role, Appearance::dark));
    }
    // Exact ends of the scale: label text is black on light and white on dark.
    EXPECT_EQ(ColorRoles::color(ColorRole::label, Appearance::light).lightness(), 0);
    EXPECT_EQ(ColorRoles::color(ColorRole::label, Appearance::dark).lightness(), 255);
    // Secondary and tertiary text are compared by opacity, so the weaker role must be the more
    // transparent one.
    EXPECT_GT(ColorRoles::color(ColorRole::secondaryLabel, Appearance::light).alpha(),
              ColorRoles::color(ColorRole::tertiaryLabel, Appearance::light).alpha());
}

TEST(ColorRolesTest, PaletteRoundTripsItsAppearanceAndWidgetsFollowIt) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QPalette palette = ColorRoles::palette(appearance);
        EXPECT_EQ(ColorRoles::appearanceOf(palette), appearance);
        EXPECT_EQ(palette.color(QPalette::Window),
                  ColorRoles::color(ColorRole::windowBackground, appearance));
        // Window text must be opaque in the palette.
        EXPECT_EQ(palette.color(QPalette::WindowText).alpha(), 255);

        QWidget parent;
        parent.setPalette(palette);
        // The child gets no palette of its own, so a right answer shows that it inherits the
        // parent's.
        QWidget child(&parent);
        EXPECT_EQ(ColorRoles::appearanceOf(&child), appearance);
        EXPECT_EQ(ColorRoles::color(ColorRole::systemRed, &child),
                  ColorRoles::color(ColorRole::systemRed, appearance));
    }
}

TEST(ColorRolesTest, HairlinesAndBlends) {
    EXPECT_EQ(ColorRoles::hairlineColor(Appearance::light), QColor(237, 237, 237));
    EXPECT_EQ(ColorRoles::hairlineColor(Appearance::dark), QColor(58, 58, 58));
    EXPECT_DOUBLE_EQ(ColorRoles::hairlineWidth(1.0), 1.0);
    // One device pixel in points: 1 / 2 = 0.5 at double scale.
    EXPECT_DOUBLE_EQ(ColorRoles::hairlineWidth(2.0), 0.5);
    EXPECT_DOUBLE_EQ(ColorRoles::hairlineWidth(0.5), 1.0);  // a scale below 1 still gives one point

    const QColor orange = ColorRoles::color(ColorRole::systemOrange, Appearance::light);
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        EXPECT_EQ(ColorRoles::blendedColor(orange, 0, appearance).rgba(), orange.rgba());
    // Light blends toward black: half of 200, 100, 0 is 100, 50, 0.
    const QColor deeper = ColorRoles::blendedColor(QColor(200, 100, 0), 0.5, Appearance::light);
    // Dark blends toward white: (201 + 255) / 2 = 228, (101 + 255) / 2 = 178, (1 + 255) / 2 = 128.
    // The odd channels make the halves whole, so rounding plays no part.
    const QColor lifted = ColorRoles::blendedColor(QColor(201, 101, 1), 0.5, Appearance::dark);
    EXPECT_EQ(deeper.rgb(), QColor(100, 50, 0).rgb());
    EXPECT_EQ(lifted.rgb(), QColor(228, 178, 128).rgb());
    // An invalid colour stays invalid and does not turn into a tint of black.
    EXPECT_FALSE(ColorRoles::blendedColor(QColor(), 0.3, Appearance::dark).isValid());
}

}  // namespace
