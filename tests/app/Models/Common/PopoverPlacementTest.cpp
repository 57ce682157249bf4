#include <gtest/gtest.h>

#include "app/Models/Common/PopoverPlacement.h"

namespace {

using orv::PopoverPlacement;

TEST(PopoverPlacementTest, BelowCentredThenFlippedAndClamped) {
    const QRectF frame(0, 25, 1440, 875);  // visible frame below a 25-pixel bar
    const QSizeF panel = PopoverPlacement::panelSize(QSizeF(120, 40));
    EXPECT_EQ(panel, QSizeF(140, 60));
    struct Case {
        const char* name;
        QRectF anchor;
        std::optional<QRectF> frame;
        QPointF expected;
    };
    const Case cases[] = {
        // Bubble top (panel y + 10) 4 below the anchor's bottom (120), centred on x 500.
        {"below", QRectF(490, 100, 20, 20), frame, QPointF(430, 114)},
        // Near the bottom: the bubble's bottom (panel y + 50) sits 4 above the anchor's top (880).
        {"flipped", QRectF(490, 880, 20, 16), frame, QPointF(430, 826)},
        {"right edge", QRectF(1430, 100, 10, 10), frame, QPointF(1300, 104)},
        {"left edge", QRectF(0, 100, 10, 10), frame, QPointF(0, 104)},
        {"no screen", QRectF(1430, 880, 10, 10), std::nullopt, QPointF(1365, 884)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverPlacement::origin(c.anchor, panel, c.frame), c.expected) << c.name;
}

}  // namespace
