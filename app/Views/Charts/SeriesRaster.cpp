/*
 * Blends filled areas and then antialiased lines directly into a premultiplied 32-bit image. Areas
 * go in run by run and column by column, while the lines of all runs first collect in one shared
 * coverage mask that is blended at the end in a single colour. The work is done in device pixels,
 * so each point is multiplied by the device pixel ratio as it is read. The area fill steps
 * forwards through the segments and relies on ascending x within a run.
 */
#include "app/Views/Charts/SeriesRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv {

namespace {

// Premultiplied source over premultiplied destination, the source scaled by coverage (0...255).
inline QRgb blend(QRgb dst, QRgb src, int coverage) {
    // Both colours are premultiplied, so the source channels shrink with coverage and the
    // destination keeps what is left. An opaque source at coverage 128 gives a = 128 and inverse =
    // 127, so about half of the old pixel stays.
    if (coverage <= 0) return dst;
    const int a = qAlpha(src) * coverage / 255;
    const int inverse = 255 - a;
    const int r = qRed(src) * coverage / 255 + qRed(dst) * inverse / 255;
    const int g = qGreen(src) * coverage / 255 + qGreen(dst) * inverse / 255;
    const int b = qBlue(src) * coverage / 255 + qBlue(dst) * inverse / 255;
    return qRgba(r, g, b, a + qAlpha(dst) * inverse / 255);
}

QRgb premultiplied(const QColor& color) {
    return qPremultiply(color.rgba());
}

QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void fillArea(QImage& image, const QPolygonF& run, const SeriesRaster::Area& area, double ratio) {
    const int width = image.width();
    const int height = image.height();
    // Clipping the baseline to the image height keeps the row loop below inside both the image and
    // the rows table.
    const double base = std::min(area.baseline * ratio, double(height));
    const double firstX = run.first().x() * ratio;
    const double lastX = run.last().x() * ratio;
    const int fromColumn = std::max(0, int(std::floor(firstX)));
    const int toColumn = std::min(width - 1, int(std::ceil(lastX)) - 1);
    if (toColumn < fromColumn || base <= 0) return;

    // The row colours of the gradient, premultiplied.
    std::vector<QRgb> rows(static_cast<size_t>(height));
    const double g0 = area.gradientTop * ratio;
    const double g1 = area.gradientBottom * ratio;
    // Each row takes its colour at the pixel centre. A gradient span of zero or less falls back to
    // the top colour, which avoids a division by zero.
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = premultiplied(mix(area.top, area.bottom, g1 > g0 ? (y + 0.5 - g0) / (g1 - g0) : 0));

    // Kept across columns: since x ascends, segments that end left of the current column are not
    // needed again, so the scan does not restart for each column.
    qsizetype segment = 0;
    for (int column = fromColumn; column <= toColumn; ++column) {
        const double left = std::max(double(column), firstX);
        const double right = std::min(double(column + 1), lastX);
        if (right <= left) continue;
        // The highest point of the line over this column.
        while (segment + 1 < run.size() - 1 && run[segment + 1].x() * ratio <= left) ++segment;
        // Segments are straight, so their highest point within the column lies at one of the
        // clipped ends and two samples each are enough. The huge start value stands for no segment
        // found, which the test against base then skips.
        double top = 1e300;
        for (qsizetype s = segment; s + 1 < run.size(); ++s) {
            const QPointF a = run[s] * ratio;
            const QPointF b = run[s + 1] * ratio;
            if (a.x() >= right) break;
            const double l = std::max(left, a.x());
            const double r = std::min(right, b.x());
            const double span = b.x() - a.x();
            const auto yAt = [&](double x) {
                return span > 0 ? a.y() + (x - a.x()) / span * (b.y() - a.y()) : a.y();
            };
            top = std::min({top, yAt(l), yAt(r)});
        }
        if (top >= base) continue;
        // The outer columns are covered in part: for a run from 2.25 to 5.5 pixels, column 2 gets
        // 191 and column 5 gets 128.
        const int horizontal = int(std::lround(255 * (right - left)));
        const int firstRow = std::max(0, int(std::floor(top)));
        for (int y = firstRow; y < int(std::ceil(base)); ++y) {
            double vertical = 1;
            if (y < top) vertical = y + 1 - top;
            if (y + 1 > base) vertical = std::min(vertical, base - y);
            QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y)) + column;
            *pixel = blend(*pixel, rows[size_t(y)], int(horizontal * vertical));
        }
    }
}

// The coverage (0...255) of round-capped segments `radius` wide on each side, maximum-combined.
void coverSegments(std::vector<quint8>& coverage, int width, int height, const QPolygonF& run, double ratio,
                   double radius) {
    // Coverage falls from full to nothing over one pixel centred on the line's edge. For radius
    // 1.5 it is 255 up to distance 1, 128 at 1.5 and 0 from 2 on; the squared limits spare the
    // square root for pixels outside that ramp.
    const double outer = radius + 0.5;
    const double outer2 = outer * outer;
    const double inner = std::max(0.0, radius - 0.5);
    const double inner2 = inner * inner;
    for (qsizetype i = 0; i + 1 < run.size(); ++i) {
        const QPointF a = run[i] * ratio;
        const QPointF b = run[i + 1] * ratio;
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double length2 = dx * dx + dy * dy;
        // Two equal points give length 0; t then stays 0 and the segment is drawn as a round dot.
        const double inverse = length2 > 0 ? 1 / length2 : 0;
        const double minX = std::min(a.x(), b.x()) - outer;
        const double maxX = std::max(a.x(), b.x()) + outer;
        const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - outer)));
        const int y1 = std::min(height - 1, int(std::ceil(std::max(a.y(), b.y()) + outer)));
        // How far a row's covered pixels reach either side of the centre line.
        const double reach = std::abs(dy) > 1e-9 ? outer * std::sqrt(length2) / std::abs(dy) : 1e300;
        for (int y = y0; y <= y1; ++y) {
            const double py = y + 0.5;
            double from = minX;
            double to = maxX;
            // Sloping segments scan a strip around the centre line. For dx = 3 and dy = 4 the
            // reach is outer * 5 / 4, and the extra pixel on each side allows for rounding. A
            // level segment scans its whole bounding box.
            if (reach < 1e299) {
                const double t = std::clamp((py - a.y()) / dy, 0.0, 1.0);
                const double centre = a.x() + t * dx;
                from = std::max(minX, centre - reach - 1);
                to = std::min(maxX, centre + reach + 1);
            }
            const int x0 = std::max(0, int(std::floor(from)));
            const int x1 = std::min(width - 1, int(std::ceil(to)));
            quint8* row = coverage.data() + size_t(y) * size_t(width);
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5;
                double t = ((px - a.x()) * dx + (py - a.y()) * dy) * inverse;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const double ex = a.x() + t * dx - px;
                const double ey = a.y() + t * dy - py;
                const double d2 = ex * ex + ey * ey;
                if (d2 >= outer2) continue;
                const int value =
                    d2 <= inner2 ? 255 : int(std::lround(255 * std::min(1.0, outer - std::sqrt(d2))));
                if (value > row[x]) row[x] = quint8(value);
            }
        }
    }
}

}  // namespace

void SeriesRaster::draw(QImage& image, const QList<QPolygonF>& runs, const std::optional<Area>& area,
                        const QColor& lineColor, double lineWidth) {
    // The pixels are written as QRgb words in premultiplied form, so an image of another format is
    // left untouched.
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return;
    const double ratio = image.devicePixelRatio();
    if (area)
        for (const QPolygonF& run : runs)
            if (run.size() >= 2) fillArea(image, run, *area, ratio);

    const int width = image.width();
    const int height = image.height();
    std::vector<quint8> coverage(size_t(width) * size_t(height), 0);
    int top = height;
    int bottom = -1;
    const double radius = lineWidth * ratio / 2;
    for (const QPolygonF& run : runs) {
        if (run.size() < 2) continue;
        coverSegments(coverage, width, height, run, ratio, radius);
        for (const QPointF& p : run) {
            // The margin of radius + 1 exceeds the radius + 0.5 that coverSegments() reaches, so
            // no covered row is missed.
            top = std::min(top, int(std::floor(p.y() * ratio - radius - 1)));
            bottom = std::max(bottom, int(std::ceil(p.y() * ratio + radius + 1)));
        }
    }
    const QRgb color = premultiplied(lineColor);
    for (int y = std::max(0, top); y <= std::min(height - 1, bottom); ++y) {
        const quint8* row = coverage.data() + size_t(y) * size_t(width);
        QRgb* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (row[x]) pixels[x] = blend(pixels[x], color, row[x]);
    }
}

}  // namespace orv
