// The card colour panel: the lines of a category without overrides, a colour picked in the dark
// appearance, Reset All, the text copied as code, and a switch of appearance while it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "app/ViewControllers/Insights/CardColorLabPanelController.h"
#include "app/Views/Insights/CardColorLab.h"

using namespace orv;

namespace {

// Opaque red in light, blue in dark.
DynamicColor redOrBlue(Insight::Category) {
    return [](Appearance a) { return a == Appearance::dark ? QColor(0, 0, 255) : QColor(255, 0, 0); };
}

}  // namespace

TEST(CardColorLabPanel, DefaultMarkersPickedColoursAndResetAll) {
    CardColorLab lab;
    CardColorLabPanelController panel(lab, &redOrBlue);
    panel.setPalette(ColorRoles::palette(Appearance::light));
    panel.updateControls();
    EXPECT_EQ(panel.windowTitle(), "Card Colors");
    EXPECT_EQ(panel.categoryPopup()->count(), 10);
    EXPECT_EQ(panel.categoryPopup()->itemText(8), "Notice");
    EXPECT_EQ(panel.appearanceLabel()->text(), "Editing the light appearance");
    EXPECT_EQ(panel.lightLabel()->text(), "Light: #FF0000  (default)");
    EXPECT_EQ(panel.darkLabel()->text(), "Dark:  #0000FF  (default)");
    EXPECT_EQ(panel.wellColor(), QColor(255, 0, 0));

    // A switch to dark while open updates the well and the appearance line.
    panel.setPalette(ColorRoles::palette(Appearance::dark));
    EXPECT_EQ(panel.appearanceLabel()->text(), "Editing the dark appearance");
    EXPECT_EQ(panel.wellColor(), QColor(0, 0, 255));

    panel.categoryPopup()->setCurrentIndex(2);
    panel.colorChanged(QColor(10, 200, 30));
    EXPECT_EQ(lab.overrides().value(Insight::Category::revenue).dark, QColor(10, 200, 30));
    EXPECT_EQ(panel.lightLabel()->text(), "Light: #FF0000  (default)");
    EXPECT_EQ(panel.darkLabel()->text(), "Dark:  #0000FF") << "the built-in colour, without the marker";

    panel.resetAll();
    EXPECT_TRUE(lab.overrides().isEmpty());
    EXPECT_EQ(panel.darkLabel()->text(), "Dark:  #0000FF  (default)");
}

TEST(CardColorLabPanel, CopiesTheCategorysColourAsCode) {
    CardColorLab lab;
    CardColorLabPanelController panel(lab, &redOrBlue);
    QString copied;
    panel.copyText = [&](const QString& text) { copied = text; };
    panel.categoryPopup()->setCurrentIndex(1);
    panel.copyCode();
    EXPECT_EQ(
        copied,
        "case .conversion:\n    return NSColor(name: nil) { appearance in\n        let isDark = "
        "appearance.bestMatch(from: [.aqua, .darkAqua]) == .darkAqua\n        return isDark\n            ? " +
            CardColorLab::colorCode(QColor(0, 0, 255)) +
            "\n            : " + CardColorLab::colorCode(QColor(255, 0, 0)) + "\n    }");
    panel.colorChanged(Qt::green);
    panel.reset();
    EXPECT_TRUE(lab.overrides().isEmpty());
}
