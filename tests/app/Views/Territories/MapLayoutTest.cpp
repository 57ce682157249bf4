/*
 * Checks how a layout scales and centres geographic bounds in a target rectangle, and that points,
 * outlines and the real world's shapes land inside it.
 */
#include <gtest/gtest.h>

#include "app/Views/Territories/MapLayout.h"

namespace {

using orv::MapLayout;

TEST(MapLayoutTest, FitsCentredAndProjectsNorthUp) {
    const QRectF bounds(-10, -5, 40, 20);  // 2:1
    // A target twice as wide for its height as the bounds: full height, equal bands left and right.
    const MapLayout layout(bounds, QRectF(0, 0, 400, 100));
    // The smaller of 400 / 40 and 100 / 20 wins, so the map is 200 x 100 and 100 points stay free
    // on either side.
    EXPECT_DOUBLE_EQ(layout.scale, 5);
    EXPECT_EQ(layout.rect, QRectF(100, 0, 200, 100));
    EXPECT_EQ(layout.origin, QPointF(100, 0));
    // The target's y grows downwards, so the largest y of the bounds, -5 + 20 = 15, belongs to the
    // top edge.
    EXPECT_EQ(layout.project(QPointF(-10, 15)), layout.rect.topLeft());
    EXPECT_EQ(layout.project(QPointF(30, -5)), layout.rect.bottomRight());

    orv::TerritoryShapes::Shape shape{
        QStringLiteral("DE"), {{{0, 0}, {10, 0}, {10, 10}}, {{20, 0}, {25, 5}, {20, 5}}}, {}};
    const QPainterPath path = layout.path(shape);
    EXPECT_EQ(path.toSubpathPolygons().size(), 2);
    EXPECT_EQ(path.elementAt(0), layout.project(QPointF(0, 0)));
    EXPECT_TRUE(layout.path(orv::TerritoryShapes::Shape{QStringLiteral("XX"), {}, {}}).isEmpty());

    // The shipped outlines, projected into the component sheet's 900 by 450.
    const auto& world = orv::TerritoryShapes::shared();
    ASSERT_TRUE(world.has_value());
    const MapLayout map(world->bounds, QRectF(0, 0, 900, 450));
    for (const auto& territory : world->shapes) {
        const QRectF box = map.path(territory).boundingRect();
        // The hundredth of a point allows for rounding in the projection.
        const QRectF sheet = QRectF(0, 0, 900, 450).adjusted(-0.01, -0.01, 0.01, 0.01);
        EXPECT_TRUE(sheet.contains(box.topLeft()) && sheet.contains(box.bottomRight()))
            << territory.code.toStdString();
    }
}

}  // namespace
