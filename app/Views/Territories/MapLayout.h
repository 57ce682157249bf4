#pragma once
// The outlines' bounds fitted into a view rectangle: scaled by the smaller of the two ratios and
// centred, north up (map y grows northwards, view y downwards). Cheap: made again when the view's size
// changes; paths are built per layout, not per frame.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "app/Models/Territories/TerritoryShapes.h"

namespace orv {

struct MapLayout {
    QRectF bounds;
    // The fitted rectangle inside the target.
    QRectF rect;
    // View pixels per map unit.
    double scale = 0;
    QPointF origin;

    MapLayout(const QRectF& bounds, const QRectF& target);

    QPointF project(const QPointF& mapPoint) const;
    // One closed subpath per ring, straight segments; empty for a shape without rings.
    QPainterPath path(const TerritoryShapes::Shape& shape) const;
};

}  // namespace orv
