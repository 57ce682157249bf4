#pragma once
// A chart series drawn straight into an image's pixels: the area under each run down to a baseline in
// a vertical gradient, then each run as an antialiased line of a given width with round caps and
// joins. Qt's rasteriser walks every edge of a path on every scanline, so a wide line over a thousand
// jagged points (or the area under it) costs it hundreds of milliseconds; here each segment is
// covered on its own rows only (the distance of each pixel centre to the segment), the coverages of
// all segments are combined by their maximum (so joints are not blended twice) and the line colour is
// blended once. The result matches a QPainter stroke of the same width.
//
// Coordinates are logical; the image's device pixel ratio maps them to pixels, the image's origin is
// logical (0, 0). Any thread (it touches only the image given).
#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <optional>

namespace orv {

class SeriesRaster {
public:
    SeriesRaster() = delete;

    struct Area {
        // The y the area reaches down to.
        double baseline = 0;
        // The gradient runs from `top` at y = gradientTop to `bottom` at y = gradientBottom.
        double gradientTop = 0;
        double gradientBottom = 0;
        QColor top;
        QColor bottom;
    };

    // Runs are polylines with ascending x. A run of one point draws nothing.
    static void draw(QImage& image, const QList<QPolygonF>& runs, const std::optional<Area>& area,
                     const QColor& lineColor, double lineWidth);
};

}  // namespace orv
