/*
 * Works out one scale and one origin that fit the map's bounds into a target, then uses them to
 * project points and to build painter paths from rings.
 */
#include "app/Views/Territories/MapLayout.h"

#include <algorithm>

namespace orv {

MapLayout::MapLayout(const QRectF& mapBounds, const QRectF& target) : bounds(mapBounds) {
    // One ratio for both axes keeps the proportions: bounds of 360 by 180 in a target of 720 by
    // 360 give 2, and in 720 by 270 give 1.5, a fitted 540 by 270 with 90 free at each side. The
    // bounds must have a width and a height, as both are divisors.
    scale = std::min(target.height() / bounds.height(), target.width() / bounds.width());
    const QSizeF fitted(bounds.width() * scale, bounds.height() * scale);
    origin = QPointF(target.center().x() - fitted.width() / 2, target.center().y() - fitted.height() / 2);
    rect = QRectF(origin, fitted);
}

QPointF MapLayout::project(const QPointF& p) const {
    // In a QRectF bottom() is the greatest y, here the northern edge, so that edge lands on
    // origin.y().
    return QPointF((p.x() - bounds.left()) * scale + origin.x(),
                   (bounds.bottom() - p.y()) * scale + origin.y());
}

QPainterPath MapLayout::path(const TerritoryShapes::Shape& shape) const {
    QPainterPath path;
    for (const QList<QPointF>& ring : shape.rings) {
        // front() needs at least one point.
        if (ring.isEmpty()) continue;
        path.moveTo(project(ring.front()));
        for (qsizetype i = 1; i < ring.size(); ++i) path.lineTo(project(ring[i]));
        path.closeSubpath();
    }
    return path;
}

}  // namespace orv
