#pragma once
// Pointer input over a bucketed chart's plot: the bucket under the pointer (hover), and a range of
// buckets chosen by dragging across the plot (drag selection), which the graph tab turns into a new
// day range. Buckets 0...itemCount - 1 sit on the x axis centred on i of the domain -0.5...n - 0.5, so
// a position left of the plot reads bucket 0 and one right of it the last bucket.
//
// A press becomes a drag once the pointer has moved 6 points from it; a drag selects only when ranges
// are wanted and it started inside the plot, and while it runs nothing is hovered. Until then, and
// for a drag that does not select, the pointer hovers as usual.
//
// Plain state fed by the chart widget's mouse events; main thread.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace orv {

class ChartInteraction {
public:
    static constexpr double dragThreshold = 6;

    int itemCount = 0;
    // The plot area in the widget's coordinates; an empty rectangle while there is none.
    QRectF plot;
    // Whether a bucket may be hovered (the metric chart refuses buckets without a value).
    std::function<bool(int)> isHoverable;
    // Whether drags select ranges (the chart has a focus callback).
    bool selectsRanges = false;

    std::optional<int> hoveredIndex;
    std::optional<double> dragStartX;
    std::optional<double> dragCurrentX;

    std::optional<int> index(double x) const;
    // The band of the running drag, clamped to the plot and at least 1 point wide.
    std::optional<QRectF> selectionRect() const;
    // The help text of the chart area.
    QString helpText() const;
    bool isDragging() const { return dragStartX.has_value(); }

    // Each answers whether the hovered bucket or the band changed.
    bool hover(QPointF position);
    bool leave();
    void press(QPointF position);
    bool move(QPointF position);
    // The closed range of buckets a finished drag selected (ascending), if any; the drag state clears.
    std::optional<std::pair<int, int>> release(QPointF position);

private:
    std::optional<QPointF> m_pressedAt;
    bool m_gesture = false;
};

}  // namespace orv
