// The card colour lab's overrides and colour texts.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/Views/Insights/CardColorLab.h"

using namespace orv;
using Category = Insight::Category;

// One category holds a light and a dark colour together: the flag picks which one is set, and the
// second call has to leave the first colour in place.
TEST(CardColorLab, OverridesAndTheirNotifications) {
    CardColorLab lab;
    QSignalSpy changed(&lab, &CardColorLab::overridesChanged);
    lab.setOverride(Qt::red, Category::revenue, false);
    lab.setOverride(Qt::blue, Category::revenue, true);
    EXPECT_EQ(lab.overrides().value(Category::revenue),
              (CardColorLab::Override{QColor(Qt::red), QColor(Qt::blue)}));
    EXPECT_EQ(changed.count(), 2);
    lab.reset(Category::ratings);  // nothing to reset
    // Giving back the same overrides changes nothing, so the count stays at 2; listeners hear of
    // real changes only.
    lab.setOverrides(lab.overrides());
    EXPECT_EQ(changed.count(), 2);
    lab.reset(Category::revenue);
    EXPECT_TRUE(lab.overrides().isEmpty());
    EXPECT_EQ(changed.count(), 3);
}

TEST(CardColorLab, ColourTexts) {
    EXPECT_EQ(CardColorLab::hexString(Qt::red), "#FF0000");
    // A half is 0.5 × 255 = 127.5, rounded up to 128, which is 80 in hex.
    EXPECT_EQ(CardColorLab::hexString(QColor::fromRgbF(0.5f, 0, 1)), "#8000FF");
    EXPECT_EQ(CardColorLab::colorCode(Qt::red), "NSColor(srgbRed: 1.00, green: 0.00, blue: 0.00, alpha: 1)");
    const DynamicColor blue = ColorRoles::dynamic(ColorRole::systemBlue);
    // The flag is true for dark, and a dynamic colour has to resolve to the same value as its role
    // does in that appearance.
    EXPECT_EQ(CardColorLab::resolvedColor(blue, true),
              ColorRoles::color(ColorRole::systemBlue, Appearance::dark));
    EXPECT_EQ(CardColorLab::resolvedColor(blue, false),
              ColorRoles::color(ColorRole::systemBlue, Appearance::light));
}
