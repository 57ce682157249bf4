/*
 * Checks the view shown behind an empty Insights pane: a grey app icon, centred, with a guidance
 * text at a fixed distance below it. The tests resize the view or change the text, then read the
 * icon's rectangle and the label's geometry back. Sizes come from the pane, while the label's
 * height comes from its text, so a change to either has to lead to a new placement.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/Views/Insights/AppIconWatermarkView.h"
#include "support/TestSupport.h"

namespace {

using orv::AppIconWatermarkView;

TEST(AppIconWatermarkViewTest, SizesFollowThePane) {
    struct Case {
        QSize pane;
        int icon;
        int label;
    };
    // The icon takes 28 % of the smaller side up to 176: 900 would give 252 and is capped, 400
    // gives 112 and 300 gives 84. The label is 360 wide where that fits, otherwise 300 − 48 = 252.
    const Case cases[] = {
        {{1000, 900}, 176, 360},  // a large pane
        {{500, 400}, 112, 360},   // 28 % of the smaller side
        {{300, 700}, 84, 252},    // narrow: the text takes the width less 48
    };
    for (const Case& c : cases) {
        AppIconWatermarkView view;
        view.resize(c.pane);
        view.show();
        EXPECT_EQ(view.iconRect().size(), QSize(c.icon, c.icon)) << c.pane.width();
        EXPECT_EQ(view.guidanceLabel()->width(), c.label) << c.pane.width();
        // QRect::bottom() is the last row inside the rectangle, so one more is taken off to get
        // the gap itself.
        EXPECT_EQ(view.guidanceLabel()->y() - view.iconRect().bottom() - 1, AppIconWatermarkView::spacing);
        EXPECT_EQ(view.iconRect().left() * 2 + c.icon, c.pane.width());  // centred
    }
    EXPECT_EQ(AppIconWatermarkView::iconAlpha(false), 0.24);
    EXPECT_EQ(AppIconWatermarkView::iconAlpha(true), 0.22);
}

// A text given to the guidance after it was placed (as the Insights tab gives its own) is placed again:
// as tall as its lines need, still below the icon.
TEST(AppIconWatermarkViewTest, ALaterTextIsPlacedAgain) {
    AppIconWatermarkView view;
    view.resize(500, 400);
    view.show();
    QLabel* label = view.guidanceLabel();
    const QString texts[] = {QStringLiteral("Select an app to see its insights."),
                             QString(QStringLiteral("A guidance that takes several lines. ")).repeated(6)};
    for (const QString& text : texts) {
        label->setText(text);
        // The new placement may wait for a posted layout event, so the events run before the label
        // is measured.
        orvtest::drainEvents();
        EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << text.toStdString();
        EXPECT_EQ(label->y() - view.iconRect().bottom() - 1, AppIconWatermarkView::spacing);
    }
}

TEST(AppIconWatermarkViewTest, TheIconIsOursInGrey) {
    const QImage icon = AppIconWatermarkView::monochromeAppIcon(64);
    ASSERT_FALSE(icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            // Half-transparent edge pixels are passed over, since rounding with their alpha could
            // make the channels differ a little.
            if (c.alpha() < 255) continue;
            ++opaque;
            EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue());
        }
    // Keeps the loop from passing on an almost empty picture: over 1000 of the 64 × 64 = 4096
    // pixels have to be opaque.
    EXPECT_GT(opaque, 1000);
    EXPECT_EQ(
        AppIconWatermarkView().guidanceLabel()->text(),
        QStringLiteral(
            "Choose File › Add Account… to add an App Store Connect account, then choose apps to track."));
}

}  // namespace
