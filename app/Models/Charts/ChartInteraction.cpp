/*
 * Maps pointer positions to buckets and runs the small state machine behind hover and drag
 * selection. press() records the point, move() decides between hovering and extending a band, and
 * release() turns the band into a bucket range and clears the state. A set dragStartX means that a
 * selection is running, which also makes hover() clear the hovered bucket.
 */
#include "app/Models/Charts/ChartInteraction.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace orv {

std::optional<int> ChartInteraction::index(double x) const {
    if (itemCount <= 0 || plot.width() <= 0) return std::nullopt;
    const double offset = std::clamp(x - plot.left(), 0.0, plot.width());
    // With 4 buckets on a 400 point wide plot, an offset of 150 gives 1.0, bucket 1. The left edge
    // gives -0.5, which rounds to -1, and the right edge gives 3.5, which rounds to 4; the limits
    // below bring these back to 0 and 3.
    const double value = -0.5 + offset / plot.width() * itemCount;
    const long r = std::lround(value);
    if (r < 1) return 0;
    return int(std::min<long>(r, itemCount - 1));
}

std::optional<QRectF> ChartInteraction::selectionRect() const {
    if (plot.width() <= 0 || !dragStartX || !dragCurrentX) return std::nullopt;
    const double lo = std::clamp(std::min(*dragStartX, *dragCurrentX), plot.left(), plot.right());
    const double hi = std::clamp(std::max(*dragStartX, *dragCurrentX), plot.left(), plot.right());
    const double width = hi - lo <= 1 ? 1 : hi - lo;
    return QRectF(lo, plot.top(), width, plot.height());
}

QString ChartInteraction::helpText() const {
    return selectsRanges ? QStringLiteral("Drag across the chart to focus on a time range")
                         : QStringLiteral("Move across the chart to inspect values");
}

bool ChartInteraction::hover(QPointF position) {
    std::optional<int> next;
    if (!isDragging()) {
        const auto i = index(position.x());
        // An unset isHoverable accepts every bucket.
        if (i && (!isHoverable || isHoverable(*i))) next = i;
    }
    const bool changed = next != hoveredIndex;
    hoveredIndex = next;
    return changed;
}

bool ChartInteraction::leave() {
    const bool changed = hoveredIndex.has_value();
    hoveredIndex.reset();
    return changed;
}

void ChartInteraction::press(QPointF position) {
    m_pressedAt = position;
    m_gesture = false;
}

bool ChartInteraction::move(QPointF position) {
    // The gesture latches: once the pointer has been 6 points away, moving back towards the press
    // does not end it.
    if (m_pressedAt && !m_gesture && QLineF(*m_pressedAt, position).length() >= dragThreshold)
        m_gesture = true;
    if (!m_gesture || !selectsRanges) return hover(position);
    if (!isDragging()) {
        // A drag that starts on an axis label or beside the plot never selects.
        if (plot.width() <= 0 || !plot.contains(*m_pressedAt)) return hover(position);
        // The band begins where the button went down, not where the threshold was crossed.
        // m_pressedAt has a value here, because m_gesture is only set while it does and release()
        // clears both.
        dragStartX = m_pressedAt->x();
    }
    dragCurrentX = position.x();
    hoveredIndex.reset();
    return true;
}

std::optional<std::pair<int, int>> ChartInteraction::release(QPointF position) {
    std::optional<std::pair<int, int>> range;
    if (isDragging()) {
        // The range has to be read before the resets below. Dragging from bucket 5 back to bucket
        // 2 gives (2, 5), and a drag within bucket 3 gives (3, 3).
        const auto a = index(*dragStartX);
        const auto b = index(position.x());
        if (a && b && selectsRanges) range = std::pair{std::min(*a, *b), std::max(*a, *b)};
    }
    dragStartX.reset();
    dragCurrentX.reset();
    m_pressedAt.reset();
    m_gesture = false;
    return range;
}

}  // namespace orv
